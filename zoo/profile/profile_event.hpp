#pragma once
// An event as an ordered list of handlers. Subscribing appends a handler and returns its token;
// unsubscribing with the token removes it. Raising calls every handler in order, synchronously; the
// list is taken as it stands when raising starts, so a handler may subscribe or unsubscribe (itself or
// others) without upsetting the call in progress. Raising an event without handlers does nothing.
//
// A handler that throws does not stop the others nor the operation that raised the event: the
// exception goes to the `onError` callback given to raise().
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace zoo {

template <class... Args>
class ProfileEvent {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = std::uint64_t;

  Token subscribe(Handler h) {
    Token t = ++lastToken_;
    handlers_.push_back({t, std::move(h)});
    return t;
  }
  // Removes the handler of that token; an unknown or spent token does nothing.
  void unsubscribe(Token t) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == t) {
        handlers_.erase(it);
        return;
      }
  }
  bool empty() const { return handlers_.empty(); }
  std::size_t size() const { return handlers_.size(); }
  void clear() { handlers_.clear(); }

  template <class OnError>
  void raise(OnError&& onError, Args... args) const {
    if (handlers_.empty()) return;
    auto snapshot = handlers_;
    for (auto& [token, handler] : snapshot) {
      try {
        handler(args...);
      } catch (...) {
        onError(std::current_exception());
      }
    }
  }

 private:
  std::vector<std::pair<Token, Handler>> handlers_;
  Token lastToken_ = 0;
};

}  // namespace zoo
