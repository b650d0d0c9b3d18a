// What the back end may ask of the running shell. The core sees only this, so
// it runs headless in tests against a fake.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace qa {

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Sends an application-wide event with a JSON payload to every page; may be
    // called from any thread, and pages receive events in the order sent.
    virtual void emit(std::string_view event, std::string json_payload) = 0;

    // Lets the page load this exact file through the asset scheme (a run's
    // output, for example); the scope only grows. May be called from any thread.
    virtual void allow_asset(std::string path) = 0;

    // State that a plug-in manages, looked up by its type; null when absent.
    template <class T>
    std::shared_ptr<T> state() {
        return std::static_pointer_cast<T>(find_state(std::type_index(typeid(T))));
    }
    template <class T>
    void manage(std::shared_ptr<T> value) {
        put_state(std::type_index(typeid(T)), std::move(value));
    }

protected:
    virtual std::shared_ptr<void> find_state(std::type_index type) = 0;
    virtual void put_state(std::type_index type, std::shared_ptr<void> value) = 0;
};

}  // namespace qa
