/*
 * ScriptedKeyboard counts queries per key and looks up scheduled presses by (key, poll number). A
 * press found at the current poll reports the key down and, unless told otherwise, appends a
 * key-down message to the FIFO queue that TakePendingKey drains.
 */
#include "platform/system/keyboard.h"

namespace platform {

bool ScriptedKeyboard::KeyState(int virtual_key) {
  // The count rises before the lookup, so the first query is poll 1.
  const int poll = ++polls_[virtual_key];
  const auto [first, last] = presses_.equal_range({virtual_key, poll});
  bool pressed = false;
  for (auto it = first; it != last; ++it) {
    pressed = true;
    if (it->second) queue_.push_back(virtual_key);
  }
  return pressed;
}

std::optional<int> ScriptedKeyboard::TakePendingKey() {
  if (queue_.empty()) return std::nullopt;
  const int key = queue_.front();
  queue_.pop_front();
  return key;
}

void ScriptedKeyboard::PressAtPoll(int poll, int virtual_key, bool queue_message) {
  presses_.emplace(std::pair{virtual_key, poll}, queue_message);
}

int ScriptedKeyboard::Polls(int virtual_key) const {
  const auto it = polls_.find(virtual_key);
  return it == polls_.end() ? 0 : it->second;
}

}  // namespace platform
