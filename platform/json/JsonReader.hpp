#pragma once

// The one JSON reader of the code base: a lenient, bounded parser into JsonValue, and record readers
// (JsonObjectView, JsonArrayView) with strict types that skip every key they are not asked for.
//
//   #include "platform/json/JsonReader.hpp"
//   namespace json = orv::platform::json;
//
//   const json::JsonValue document = json::parseJson(text);      // throws json::JsonException
//   const json::JsonObjectView root(document);                    // "$"; throws unless an object
//   const std::int32_t version = root.int32Or("version", 1);      // absent -> 1, null -> error
//   for (const json::JsonObjectView& game : root.arrayOrEmpty("games").objects()) {   // "$.games[0]"...
//       std::string id = game.requireString("id");                // absent or null -> error
//       std::optional<std::int32_t> year = game.optionalInt32("releaseYear");  // absent or null -> none
//       auto titles = game.objectOrEmpty("titles").stringEntries();            // document order
//       std::vector<std::string> aliases = game.arrayOrEmpty("aliases").strings();
//   }
//
// A caller wraps the message: catch (const json::JsonException& e) { ... "Invalid catalog manifest: " +
// std::string(e.what()) ... }.
//
// Syntax accepted (beyond RFC 8259): keys and string values may stand without quotes. An unquoted word
// runs up to white space or one of  " , : [ ] { } \  and may hold any other character (so a URL with
// ":" must be quoted). The words null, true and false are those literals; a word in JSON number grammar is
// a number; any other word is a string (a ' is an ordinary character of a word: 'a' is the text 'a').
// Not accepted: comments, trailing commas, raw control characters inside strings, invalid UTF-8,
// unpaired \u surrogates, a byte-order mark.

#include "platform/json/JsonArrayView.hpp"
#include "platform/json/JsonException.hpp"
#include "platform/json/JsonObjectView.hpp"
#include "platform/json/JsonValue.hpp"

#include <cstddef>
#include <string_view>

namespace orv::platform::json {

// Bounds on what parseJson reads; every document from outside is read within them.
struct JsonLimits {
    // Longest text in bytes.
    std::size_t maxBytes = 32 * 1024 * 1024;
    // Most arrays and objects open at once ("{}" is depth 1); 1 to MAX_DEPTH.
    std::size_t maxDepth = 64;
    // Longest number, in characters of its source text.
    std::size_t maxNumberLength = 64;

    // The highest maxDepth a caller may ask for; values are freed recursively, one frame per level.
    static constexpr std::size_t MAX_DEPTH = 1000;

    bool operator==(const JsonLimits&) const = default;
};

// Parses one whole JSON text (UTF-8) into a value; white space may surround it, nothing else may follow.
// Throws JsonException; L and C are the line and column from 1 (the column counts code points), <found>
// is 'x', U+XXXX, "the byte 0xFF" or "the end of the text":
//   "No JSON value in the text"                          (empty or only white space)
//   "Unexpected byte-order mark at line 1, column 1"
//   "The text is <n> bytes long, over the limit of <max> bytes"
//   "Expected a value | a key | ':' | ',' or '}' | ',' or ']' | the end of the text
//      at line L, column C but found <found>"
//   "Expected an escape character after '\' at ..." and "Expected four hexadecimal digits after '\u' at ..."
//   "Unterminated string starting at line L, column C"
//   "Control character U+000A in a string at line L, column C"
//   "Invalid UTF-8 at line L, column C"
//   "Unpaired surrogate \uD83D at line L, column C"
//   "Nesting deeper than <maxDepth> levels at line L, column C"
//   "Number longer than <maxNumberLength> characters at line L, column C"
// Throws std::invalid_argument when limits.maxDepth is 0 or above JsonLimits::MAX_DEPTH.
// Thread-safe: keeps no state.
JsonValue parseJson(std::string_view text, const JsonLimits& limits = {});

}  // namespace orv::platform::json
