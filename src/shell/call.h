// One call from the page through the command bridge: its name, its payload and
// the channel that answers it exactly once.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "shell/json_text.h"

namespace qa {

class AppHandle;

using Bytes = std::vector<std::uint8_t>;

// What the page sent: a parsed JSON value, or raw bytes when it passed a
// Uint8Array or ArrayBuffer.
using Payload = std::variant<nlohmann::json, Bytes>;

// The shell's side of an answer. Implementations may be called from any thread.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void resolve_json(std::string json_text) = 0;
    virtual void resolve_bytes(Bytes bytes) = 0;
    // The error value, as JSON text.
    virtual void reject(std::string json_text) = 0;
};

// Answers a call once; later answers are ignored.
class Answer {
public:
    Answer() = default;
    explicit Answer(std::unique_ptr<Responder> r) : r_(std::move(r)) {}
    Answer(Answer&&) = default;
    Answer& operator=(Answer&&) = default;

    void json_text(std::string text) {
        if (auto r = take()) r->resolve_json(std::move(text));
    }
    void json(const ordered_json& value) { json_text(compact_json(value)); }
    void bytes(Bytes b) {
        if (auto r = take()) r->resolve_bytes(std::move(b));
    }
    // Fails the call with a message, sent as a JSON string.
    void error(const std::string& message) {
        if (auto r = take()) r->reject(compact_json(nlohmann::json(lossy_utf8(message))));
    }
    bool answered() const { return !r_; }

private:
    std::unique_ptr<Responder> take() { return std::move(r_); }
    std::unique_ptr<Responder> r_;
};

struct Invoke {
    std::string command;
    Payload payload;
    Answer answer;
    AppHandle* app = nullptr;
};

}  // namespace qa
