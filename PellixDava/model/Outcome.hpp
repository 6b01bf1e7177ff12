#pragma once

#include "PellixDava/model/MainQueue.hpp"
#include "PellixKit/net/UploadError.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace pellix::app {

// How a piece of work ended: with its value, or with the user-facing text of what it threw.
// Errors stop here and travel on as plain values, so nothing throws across a thread.
template <typename T> class Outcome {
  public:
    static Outcome success(T value) { return Outcome(std::in_place_index<0>, std::move(value)); }
    static Outcome failure(std::string description) {
        return Outcome(std::in_place_index<1>, std::move(description));
    }

    bool succeeded() const { return result_.index() == 0; }
    const T& value() const { return std::get<0>(result_); }
    const std::string& error() const { return std::get<1>(result_); }

  private:
    template <std::size_t index, typename Value>
    Outcome(std::in_place_index_t<index> which, Value&& value)
        : result_(which, std::forward<Value>(value)) {}

    std::variant<T, std::string> result_;
};

// What `work` gives back, with std::monostate standing for nothing.
template <typename Work>
using OutcomeOf = Outcome<std::conditional_t<std::is_void_v<std::invoke_result_t<Work&>>,
                                             std::monostate, std::invoke_result_t<Work&>>>;

// Runs `work` here and catches what it throws: a service error by its description, a file
// or other library error by its what().
template <typename Work> OutcomeOf<Work> attempt(Work& work) {
    using Result = OutcomeOf<Work>;
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            return Result::success(std::monostate{});
        } else {
            return Result::success(work());
        }
    } catch (const UploadError& error) {
        return Result::failure(error.errorDescription());
    } catch (const std::exception& error) {
        return Result::failure(error.what());
    } catch (...) {
        return Result::failure("Something unexpected went wrong.");
    }
}

// Runs `work` on a worker thread, then `done` with its outcome on the main thread.
template <typename Work, typename Done> void inBackground(MainQueue& queue, Work work, Done done) {
    using Result = OutcomeOf<Work>;
    // Written by the worker, read by `done` once the worker has finished.
    auto outcome = std::make_shared<std::optional<Result>>();
    queue.background(
        [outcome, work = std::move(work)]() mutable { outcome->emplace(attempt(work)); },
        [outcome, done = std::move(done)]() mutable { done(**outcome); });
}

} // namespace pellix::app
