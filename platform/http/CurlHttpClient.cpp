// Design note. Each transfer owns one easy handle on a multi handle of its own and is driven by
// curl_multi_perform/curl_multi_poll on the calling thread. A stop wakes the poll through curl_multi_wakeup (the
// one libcurl call that is safe from another thread), and the loop then leaves with CancelledError.
//
// A transfer is CONNECTING until libcurl is about to send a request (the pre-request callback), then WAITING:
// every received header or body byte restarts the inactivity clock, and the loop ends the transfer when the clock
// runs past the limit. libcurl's own low-speed limit counts whole seconds, so it is not used; the connect phase is
// bounded by libcurl's connect timeout, and the whole transfer, when a limit is set, by the loop's own clock.
//
// The header callback keeps the headers of the latest status line only, so the head handed out is the one of the
// last answer of a redirect chain (libcurl skips the bodies of the redirects it follows). The head goes out just
// before the first body piece, or when the transfer ends without a body. Whatever a callback throws is caught in
// the callback (no exception crosses libcurl's C frames), the transfer is aborted, and the same exception is
// rethrown once libcurl has returned.
#include "platform/http/CurlHttpClient.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "platform/http/HttpError.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace orv::platform::http {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Loopback addresses never go through a proxy, whatever the environment says.
constexpr std::string_view LOOPBACK_NO_PROXY = "localhost,127.0.0.1,::1";
// Longest single wait of the transfer loop while nothing else bounds it, in milliseconds.
constexpr int LONGEST_POLL_MS = 1000;

void initializeCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string noProxyList() {
    std::string list(LOOPBACK_NO_PROXY);
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            list += ',';
            list += value;
            break;
        }
    }
    return list;
}

HttpErrorKind kindOf(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpErrorKind::REFUSED_ADDRESS;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return HttpErrorKind::CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpErrorKind::TIMEOUT;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return HttpErrorKind::TLS;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpErrorKind::TOO_LARGE;
        default:
            return HttpErrorKind::BROKEN_OFF;
    }
}

// The state one transfer's callbacks share with its loop; lives on the stack of stream().
struct Transfer {
    const HttpRequest* request = nullptr;
    const HttpClient::OnHead* onHead = nullptr;
    const HttpClient::OnBody* onBody = nullptr;
    CURL* easy = nullptr;
    HttpHead head;
    bool headDelivered = false;
    bool requestSent = false;
    std::uint64_t bodyBytes = 0;
    bool tooLarge = false;
    // What a callback threw; rethrown once libcurl has returned.
    std::exception_ptr failure;
    SteadyClock::time_point lastActivity = SteadyClock::now();

    void deliverHead() {
        assert(!headDelivered);  // one head a transfer: the last answer's
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        head.status = static_cast<int>(status);
        headDelivered = true;
        (*onHead)(head);
    }
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer.lastActivity = SteadyClock::now();
    if (transfer.headDelivered)
        return length;  // trailers of a chunked body
    try {
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            transfer.head.headers.clear();
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            transfer.head.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                               std::string(trimmed(line.substr(colon + 1))));
        }
        return length;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

size_t onBodyBytes(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer.lastActivity = SteadyClock::now();
    try {
        if (!transfer.headDelivered)
            transfer.deliverHead();
        if (length > transfer.request->maxBodyBytes - transfer.bodyBytes) {
            transfer.tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        transfer.bodyBytes += length;
        assert(transfer.bodyBytes <= transfer.request->maxBodyBytes);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        for (size_t offset = 0; offset < length; offset += HttpClient::MAX_PIECE_BYTES) {
            (*transfer.onBody)({bytes + offset, std::min(HttpClient::MAX_PIECE_BYTES, length - offset)});
        }
        return length;
    } catch (...) {
        transfer.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
}

int onRequestReady(void* user, char*, char*, int, int) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.requestSent = true;
    transfer.lastActivity = SteadyClock::now();
    return CURL_PREREQFUNC_OK;
}

void check(CURLcode code, const char* what) {
    if (code != CURLE_OK)
        throw HttpError(HttpErrorKind::BROKEN_OFF,
                        std::string("Could not set up the transfer (") + what + "): " + curl_easy_strerror(code));
}

// What libcurl points to during one transfer, then its handles (declared after it, so the handles go first). Stays
// where it was made: libcurl keeps the addresses of the error text and the proxy exceptions.
struct Handles {
    char errorText[CURL_ERROR_SIZE] = {};
    std::string noProxy = noProxyList();
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    std::unique_ptr<CURL, EasyDeleter> easy{curl_easy_init()};
    std::unique_ptr<CURLM, MultiDeleter> multi{curl_multi_init()};

    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;

    void addHeader(const std::string& line) {
        curl_slist* list = curl_slist_append(headers.get(), line.c_str());
        if (list == nullptr)
            throw std::bad_alloc();
        (void)headers.release();
        headers.reset(list);
    }
};

// libcurl takes the address as a C string: a NUL would cut it and another address would be fetched. No control
// character belongs in an address at all.
void refuseControlCharacters(const std::string& url) {
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }))
        throw HttpError(HttpErrorKind::REFUSED_ADDRESS, "Refused an address holding a control character");
}

// Sets the easy handle up for `request` (HTTPS only, peer and name checked, the limits of `options`) with the
// callbacks on `transfer`, and adds it to the multi handle.
void setUp(Handles& handles, const HttpRequest& request, const CurlHttpClientOptions& options, Transfer& transfer) {
    for (const auto& [name, value] : request.headers)
        handles.addHeader(name + ": " + value);
    if (request.rangeFrom)
        handles.addHeader("Range: bytes=" + std::to_string(*request.rangeFrom) + "-");
    if (!handles.easy || !handles.multi)
        throw HttpError(HttpErrorKind::BROKEN_OFF, "Could not set up the transfer");

    CURL* handle = handles.easy.get();
    transfer.easy = handle;
    check(curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str()), "address");
    check(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https"), "protocols");
    check(curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https"), "redirect protocols");
    check(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L), "redirects");
    check(curl_easy_setopt(handle, CURLOPT_MAXREDIRS, CurlHttpClient::MAX_REDIRECTS), "redirect limit");
    check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L), "peer check");
    check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L), "host check");
    check(curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)), "TLS version");
    check(curl_easy_setopt(handle, CURLOPT_NOPROXY, handles.noProxy.c_str()), "proxy exceptions");
    check(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L), "signals");
    check(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs)),
          "connect timeout");
    check(curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(HttpClient::MAX_PIECE_BYTES)), "buffer");
    check(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, handles.errorText), "error text");
    if (handles.headers)
        check(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, handles.headers.get()), "headers");
    if (request.maxBodyBytes <= static_cast<std::uint64_t>(INT64_MAX))
        check(curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes)),
              "size limit");
    if (options.trustedCertificatesPem) {
        // libcurl copies the blob (CURL_BLOB_COPY) and never writes through its pointer.
        curl_blob blob{const_cast<char*>(options.trustedCertificatesPem->data()),
                       options.trustedCertificatesPem->size(), CURL_BLOB_COPY};
        check(curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr), "trusted certificates");
        check(curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr), "trusted certificates");
        check(curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob), "trusted certificates");
    }
    check(curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeaderLine), "header callback");
    check(curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer), "header callback");
    check(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBodyBytes), "body callback");
    check(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer), "body callback");
    check(curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, onRequestReady), "request callback");
    check(curl_easy_setopt(handle, CURLOPT_PREREQDATA, &transfer), "request callback");
}

// How long the loop may wait for libcurl next, in milliseconds; throws TIMEOUT once the inactivity or the
// whole-transfer limit has run out.
int nextWaitMs(const Transfer& transfer, const CurlHttpClientOptions& options, SteadyClock::time_point startedAt) {
    int waitMs = LONGEST_POLL_MS;
    const std::string& url = transfer.request->url;
    if (transfer.requestSent) {
        const auto inactivityLimit = std::chrono::milliseconds(options.inactivityTimeoutMs);
        const auto idle = SteadyClock::now() - transfer.lastActivity;
        if (idle >= inactivityLimit) {
            throw HttpError(HttpErrorKind::TIMEOUT,
                            "No data from " + url + " for " + std::to_string(options.inactivityTimeoutMs) + " ms");
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(inactivityLimit - idle).count();
        waitMs = static_cast<int>(std::clamp<std::int64_t>(left, 1, LONGEST_POLL_MS));
    }
    if (options.transferTimeoutMs) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              std::chrono::milliseconds(*options.transferTimeoutMs) - (SteadyClock::now() - startedAt))
                              .count();
        if (left <= 0) {
            throw HttpError(HttpErrorKind::TIMEOUT, "The transfer of " + url + " took longer than " +
                                                        std::to_string(*options.transferTimeoutMs) + " ms");
        }
        waitMs = std::min(waitMs, static_cast<int>(std::min<std::int64_t>(left, LONGEST_POLL_MS)));
    }
    return waitMs;
}

// Drives the transfer on this thread until libcurl says it is done, and gives libcurl's result. A callback's
// failure, a stop and a run-out limit leave by their exception.
CURLcode pump(Handles& handles, Transfer& transfer, const CurlHttpClientOptions& options, const std::stop_token& stop) {
    CURLM* multi = handles.multi.get();
    if (curl_multi_add_handle(multi, handles.easy.get()) != CURLM_OK)
        throw HttpError(HttpErrorKind::BROKEN_OFF, "Could not start the transfer");
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi, handles.easy.get()};
    std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });

    const auto startedAt = SteadyClock::now();
    while (true) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            throw HttpError(HttpErrorKind::BROKEN_OFF, "The transfer failed");
        std::optional<CURLcode> result;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        }
        if (result)
            return *result;
        if (transfer.failure)
            std::rethrow_exception(transfer.failure);
        if (stop.stop_requested())
            throw concurrent::CancelledError{};
        curl_multi_poll(multi, nullptr, 0, nextWaitMs(transfer, options, startedAt), nullptr);
    }
}

// Turns how the transfer ended into its outcome: the exception of a callback, a stop or a failure, or the head
// when no body piece carried it out.
void finish(CURLcode result, Handles& handles, Transfer& transfer, const std::stop_token& stop) {
    const HttpRequest& request = *transfer.request;
    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    if (stop.stop_requested())
        throw concurrent::CancelledError{};
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        throw HttpError(HttpErrorKind::TOO_LARGE, "The answer of " + request.url + " is larger than " +
                                                      std::to_string(request.maxBodyBytes) + " bytes");
    }
    if (result == CURLE_TOO_MANY_REDIRECTS) {
        throw HttpError(HttpErrorKind::REFUSED_ADDRESS, "More than " + std::to_string(CurlHttpClient::MAX_REDIRECTS) +
                                                            " redirects from " + request.url);
    }
    if (result == CURLE_UNSUPPORTED_PROTOCOL && transfer.requestSent) {
        // Also libcurl's answer to bytes without a status line (it refuses to take them as HTTP/0.9); a refused
        // redirect has the status of the redirect.
        long status = 0;
        curl_easy_getinfo(handles.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status == 0)
            throw HttpError(HttpErrorKind::BROKEN_OFF, "The answer of " + request.url + " is no HTTP answer");
    }
    if (result != CURLE_OK) {
        const std::string detail = handles.errorText[0] != '\0' ? handles.errorText : curl_easy_strerror(result);
        throw HttpError(kindOf(result), "No answer from " + request.url + ": " + detail);
    }
    if (!transfer.headDelivered)
        transfer.deliverHead();
}

}  // namespace

CurlHttpClient::CurlHttpClient(CurlHttpClientOptions options) : options_(std::move(options)) {
    initializeCurl();
}

HttpResponse CurlHttpClient::get(const HttpRequest& request, std::stop_token stop) {
    HttpResponse response;
    stream(
        request, [&](const HttpHead& head) { response.head = head; },
        [&](std::span<const std::uint8_t> piece) {
            response.body.insert(response.body.end(), piece.begin(), piece.end());
        },
        std::move(stop));
    return response;
}

void CurlHttpClient::stream(const HttpRequest& request, const OnHead& onHead, const OnBody& onBody,
                            std::stop_token stop) {
    if (stop.stop_requested())
        throw concurrent::CancelledError{};
    refuseControlCharacters(request.url);
    Transfer transfer;
    transfer.request = &request;
    transfer.onHead = &onHead;
    transfer.onBody = &onBody;
    Handles handles;
    setUp(handles, request, options_, transfer);
    finish(pump(handles, transfer, options_, stop), handles, transfer, stop);
}

}  // namespace orv::platform::http
