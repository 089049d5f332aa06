// Status: the outcome of an operation that can fail, as a value. ok() or an
// error code with a message for the model to show.
#pragma once

#include <string>
#include <utility>

namespace quillaby {

class Status {
public:
    enum class Code { ok, cancelled, notFound, denied, ioError, invalid, failed };

    Status() = default;
    static Status okStatus() { return Status(); }
    static Status cancelled(std::string msg = "cancelled") {
        return {Code::cancelled, std::move(msg)};
    }
    static Status notFound(std::string msg) { return {Code::notFound, std::move(msg)}; }
    static Status denied(std::string msg) { return {Code::denied, std::move(msg)}; }
    static Status ioError(std::string msg) { return {Code::ioError, std::move(msg)}; }
    static Status invalid(std::string msg) { return {Code::invalid, std::move(msg)}; }
    static Status failed(std::string msg) { return {Code::failed, std::move(msg)}; }

    bool ok() const { return code_ == Code::ok; }
    bool isCancelled() const { return code_ == Code::cancelled; }
    Code code() const { return code_; }
    const std::string& message() const { return message_; }

    bool operator==(const Status&) const = default;

private:
    Status(Code c, std::string m) : code_(c), message_(std::move(m)) {}
    Code code_ = Code::ok;
    std::string message_;
};

} // namespace quillaby
