// A value or a message: how every fallible operation of the app reports failure.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace qa {

// Carries only the message; converting it into a Result marks that Result failed.
struct Failure {
    std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

// Holds either a T or the failure message; value() on a failed Result makes std::get throw
// std::bad_variant_access, so check ok() first.
template <class T>
class [[nodiscard]] Result {
public:
    // Fixed indices keep the alternatives apart even when T is itself std::string: index 0 is the
    // value, index 1 the message.
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure f) : v_(std::in_place_index<1>, std::move(f.message)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    // Moves the value out of a temporary Result.
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(v_); }

private:
    std::variant<T, std::string> v_;
};

// Has no value; failed_ rather than an empty error_ marks failure, so a Failure with an empty
// message still fails.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure f) : error_(std::move(f.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace qa
