// The keyboard as long-running code sees it: the asynchronous state of a key (is it down,
// or was it pressed since the last look) and the key-down messages waiting in the host
// window's queue, which code drains so that a key press meant to interrupt does not reach
// the host afterwards.
//
// There is no physical keyboard in the host model: IdleKeyboard never reports a key, and
// ScriptedKeyboard lets a test say "Esc is pressed at the Nth poll" or put key presses in
// the queue. Not thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>

namespace platform {

inline constexpr int kVirtualKeyEscape = 27;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when the key is down now or was pressed since the previous query of it.
  virtual bool KeyState(int virtual_key) = 0;
  // Removes the oldest pending key-down message of the host window, together with the
  // character message it produces, and returns its key code; nothing when none is waiting.
  virtual std::optional<int> TakePendingKey() = 0;
};

// No key is ever pressed.
class IdleKeyboard : public Keyboard {
 public:
  bool KeyState(int) override { return false; }
  std::optional<int> TakePendingKey() override { return std::nullopt; }
};

// Key presses scripted by a test.
class ScriptedKeyboard : public Keyboard {
 public:
  bool KeyState(int virtual_key) override;
  std::optional<int> TakePendingKey() override;

  // The `poll`-th query (counted from 1, queries of this key only) finds the key pressed.
  // Like a real key press it also puts a key-down message in the queue at that moment,
  // unless `queue_message` is false.
  void PressAtPoll(int poll, int virtual_key = kVirtualKeyEscape, bool queue_message = true);
  // Puts a key-down message in the queue now.
  void QueueKey(int virtual_key) { queue_.push_back(virtual_key); }

  int Polls(int virtual_key = kVirtualKeyEscape) const;
  size_t PendingKeys() const { return queue_.size(); }

 private:
  std::map<int, int> polls_;                          // key -> queries so far
  std::multimap<std::pair<int, int>, bool> presses_;  // (key, poll) -> queue a message
  std::deque<int> queue_;
};

}  // namespace platform
