// A headless stand-in for the shell: records emitted events, the paths added
// to the asset scope, and answers.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_handle.h"
#include "shell/call.h"

namespace qa::testing {

class FakeApp : public AppHandle {
public:
    void emit(std::string_view event, std::string json_payload) override {
        std::lock_guard lock(mu_);
        events_.emplace_back(std::string(event), std::move(json_payload));
    }
    std::vector<std::pair<std::string, std::string>> events() {
        std::lock_guard lock(mu_);
        return events_;
    }
    void allow_asset(std::string path) override {
        std::lock_guard lock(mu_);
        assets_.push_back(std::move(path));
    }
    std::vector<std::string> allowed_assets() {
        std::lock_guard lock(mu_);
        return assets_;
    }

protected:
    std::shared_ptr<void> find_state(std::type_index type) override {
        std::lock_guard lock(mu_);
        auto it = state_.find(type);
        return it == state_.end() ? nullptr : it->second;
    }
    void put_state(std::type_index type, std::shared_ptr<void> value) override {
        std::lock_guard lock(mu_);
        state_[type] = std::move(value);
    }

private:
    std::mutex mu_;
    std::vector<std::pair<std::string, std::string>> events_;
    std::vector<std::string> assets_;
    std::map<std::type_index, std::shared_ptr<void>> state_;
};

// What a call was answered with.
struct Answered {
    enum Kind { None, Json, Bytes, Error } kind = None;
    std::string text;  // JSON text, or the error value as JSON text
    qa::Bytes bytes;
};

class RecordingResponder : public Responder {
public:
    explicit RecordingResponder(std::shared_ptr<Answered> out) : out_(std::move(out)) {}
    void resolve_json(std::string text) override { *out_ = {Answered::Json, std::move(text), {}}; }
    void resolve_bytes(qa::Bytes b) override { *out_ = {Answered::Bytes, {}, std::move(b)}; }
    void reject(std::string text) override { *out_ = {Answered::Error, std::move(text), {}}; }

private:
    std::shared_ptr<Answered> out_;
};

// A call with a JSON payload (or raw bytes) whose answer lands in the result.
struct TestCall {
    Invoke call;
    std::shared_ptr<Answered> answered = std::make_shared<Answered>();

    TestCall(std::string name, Payload payload, AppHandle* app = nullptr) {
        call.command = std::move(name);
        call.payload = std::move(payload);
        call.answer = Answer(std::make_unique<RecordingResponder>(answered));
        call.app = app;
    }
};

}  // namespace qa::testing
