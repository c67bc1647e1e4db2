#pragma once

// The text form of records in logs and test output: the type name, then the fields in declaration order as
// name=value separated by ", ", in parentheses: Publisher(id=konami, name=Konami). An absent value is written
// as null, a list as [a, b], an ordered map (a list of pairs) as {k=v}, a Boolean as true or false, an
// enumeration entry as its name.

#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::core::model {

namespace textform {

template <class V>
void writeValue(std::ostream& out, const std::optional<V>& value);
template <class V>
void writeValue(std::ostream& out, const std::vector<V>& values);
template <class K, class V>
void writeValue(std::ostream& out, const std::vector<std::pair<K, V>>& entries);

inline void writeValue(std::ostream& out, bool value) {
    out << (value ? "true" : "false");
}

template <class V>
void writeValue(std::ostream& out, const V& value) {
    out << value;
}

template <class V>
void writeValue(std::ostream& out, const std::optional<V>& value) {
    if (value) {
        writeValue(out, *value);
    } else {
        out << "null";
    }
}

template <class V>
void writeValue(std::ostream& out, const std::vector<V>& values) {
    out << '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out << ", ";
        writeValue(out, values[i]);
    }
    out << ']';
}

// An insertion-ordered map kept as a list of pairs: {key=value, ...}.
template <class K, class V>
void writeValue(std::ostream& out, const std::vector<std::pair<K, V>>& entries) {
    out << '{';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out << ", ";
        writeValue(out, entries[i].first);
        out << '=';
        writeValue(out, entries[i].second);
    }
    out << '}';
}

}  // namespace textform

// The text form of any record, enumeration entry, list or optional value.
template <class V>
std::string textOf(const V& value) {
    std::ostringstream out;
    textform::writeValue(out, value);
    return out.str();
}

// Writes one record: RecordText(out, "Game").field("id", game.id).field(...); the closing parenthesis is written
// when the writer goes out of scope.
class RecordText {
  public:
    RecordText(std::ostream& out, std::string_view type) : out_(out) { out_ << type << '('; }
    ~RecordText() { out_ << ')'; }
    RecordText(const RecordText&) = delete;
    RecordText& operator=(const RecordText&) = delete;

    template <class V>
    RecordText& field(std::string_view name, const V& value) {
        if (!first_)
            out_ << ", ";
        first_ = false;
        out_ << name << '=';
        textform::writeValue(out_, value);
        return *this;
    }

  private:
    std::ostream& out_;
    bool first_ = true;
};

}  // namespace orv::core::model
