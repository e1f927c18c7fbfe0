#pragma once
// Typed notification with many subscribers.
//
//   ulra::signal<int, const std::string&> changed;
//   std::unique_ptr<ulra::signal<int, const std::string&>::token> t =
//       changed.connect([this](int id, const std::string& name) { on_changed(id, name); });
//   changed.emit(7, "layer");
//   t.reset();  // the only way to disconnect
//
// Contracts:
// - A connection lasts exactly as long as its token. Signal and tokens may be
//   destroyed in either order and on any threads; a token whose signal went
//   first is "detached" and its destruction touches nothing but the shared
//   state it keeps alive.
// - Handlers are called in subscription order. A handler connected while an
//   emission runs is called later in that same emission (it always sorts
//   after the handler that is running) and by every later emission.
// - Each signal has one recursive mutex, held for the whole emission. A
//   handler may therefore, on the emitting thread, connect, emit the same
//   signal again (the nested emission runs over all handlers first), destroy
//   any token of the signal (its own or another's) and even destroy the
//   signal itself. Other threads that emit, connect or destroy a token wait
//   until the running emission ends, so once a token's destructor has
//   returned on another thread its handler is never called again and has
//   been destroyed.
// - Tokens destroyed from inside a handler stop being called at once; their
//   stored callable (and what it captured) is destroyed when the outermost
//   emission on that signal ends, so a handler that drops its own token may
//   still use its captures until it returns.
// - A handler must not wait for another thread that is about to emit,
//   connect to or destroy a token of the same signal.
// - An exception from a handler (an empty handler raises
//   std::bad_function_call) ends the emission: later handlers are skipped, the
//   mutex is released and the exception reaches the emitter.
// - Reference arguments reach every handler as the very same object; by-value
//   arguments are copied from the emitter's value for each handler.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "ulra/noncopyable.h"

namespace ulra {

// Common base of every signal's token, so that an owner can keep the tokens
// of different signals in one std::vector<std::unique_ptr<signal_token_base>>.
class signal_token_base : noncopyable {
 public:
  virtual ~signal_token_base() = default;

 protected:
  signal_token_base() = default;
};

template <class... Args>
class signal : noncopyable {
 public:
  using handler_type = std::function<void(Args...)>;

 private:
  struct entry {
    handler_type handler;
    bool live = true;  // false once its token is gone; erased after the emission
  };
  using table_type = std::map<std::uint64_t, entry>;

  // Shared by the signal and all of its tokens; lives until the last of them
  // is gone. Everything in it is guarded by `mutex`.
  struct state {
    std::recursive_mutex mutex;
    table_type table;  // subscription key -> handler
    std::uint64_t next_key = 0;
    int emit_depth = 0;     // nested emissions running on the locking thread
    std::size_t dead = 0;   // entries whose token died during an emission
    bool detached = false;  // the signal has been destroyed

    // Erases an entry now: the handler is moved out of the node first, so a
    // capture whose destruction drops further tokens of this signal never
    // re-enters a half-done map erase.
    void erase_now(typename table_type::iterator it) {
      handler_type doomed = std::move(it->second.handler);
      table.erase(it);
    }

    // Called with the mutex held when the outermost emission ends.
    void settle() {
      if (detached) {
        table_type doomed;
        doomed.swap(table);
        dead = 0;
        return;
      }
      if (dead == 0) return;
      dead = 0;
      for (auto it = table.begin(); it != table.end();) {
        if (it->second.live) {
          ++it;
          continue;
        }
        const std::uint64_t key = it->first;
        erase_now(it);
        it = table.upper_bound(key);
      }
    }
  };

 public:
  // One connection; destroying it disconnects.
  struct token final : signal_token_base {
    ~token() override {
      std::lock_guard<std::recursive_mutex> lock(state_->mutex);
      if (state_->detached) return;
      auto it = state_->table.find(key_);
      if (it == state_->table.end()) return;
      if (state_->emit_depth > 0) {
        // Called from a handler on the emitting thread: the emission may be
        // standing on this entry or may still walk past it.
        if (it->second.live) {
          it->second.live = false;
          ++state_->dead;
        }
      } else {
        state_->erase_now(it);
      }
    }

   private:
    friend class signal;
    explicit token(std::shared_ptr<state> s) : state_(std::move(s)) {}

    std::shared_ptr<state> state_;
    std::uint64_t key_ = ~std::uint64_t{0};  // set under the mutex by connect
  };

  using token_ptr = std::unique_ptr<token>;

  signal() : state_(std::make_shared<state>()) {}

  // Waits for a running emission on another thread. Handlers and their
  // captures are destroyed outside the lock (or, when the signal is destroyed
  // by one of its own handlers, when that emission ends).
  ~signal() {
    table_type doomed;
    {
      std::lock_guard<std::recursive_mutex> lock(state_->mutex);
      state_->detached = true;
      if (state_->emit_depth == 0) {
        doomed.swap(state_->table);
        state_->dead = 0;
      }
    }
  }

  // Accepts anything a std::function<void(Args...)> can be built from.
  // Discarding the result disconnects at once, hence [[nodiscard]].
  template <class F>
  [[nodiscard]] token_ptr connect(F&& callable) {
    token_ptr t(new token(state_));
    handler_type handler(std::forward<F>(callable));
    std::lock_guard<std::recursive_mutex> lock(state_->mutex);
    const std::uint64_t key = state_->next_key++;
    t->key_ = key;
    // If the insertion throws, `t` dies after the lock is released and finds
    // no entry for its key: nothing stays connected.
    state_->table.emplace(key, entry{std::move(handler), true});
    return t;
  }

  void emit(Args... args) {
    // A local share of the state: a handler may destroy this signal, after
    // which `this` must not be touched.
    const std::shared_ptr<state> st = state_;
    std::lock_guard<std::recursive_mutex> lock(st->mutex);
    if (st->detached) return;
    struct depth_guard {
      state& s;
      explicit depth_guard(state& s_) : s(s_) { ++s.emit_depth; }
      ~depth_guard() {
        if (--s.emit_depth == 0) s.settle();
      }
    } guard(*st);
    // No entry is erased while emit_depth > 0 and insertions keep map
    // iterators valid, so walking on after a handler is safe.
    for (auto it = st->table.begin(); it != st->table.end(); ++it) {
      if (!it->second.live) continue;
      it->second.handler(args...);
      if (st->detached) break;
    }
  }

 private:
  std::shared_ptr<state> state_;
};

}  // namespace ulra
