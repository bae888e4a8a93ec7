/*
 * Tests ScriptedKeyboard's per-key poll counting, the queue it fills at scripted presses, and that
 * IdleKeyboard never reports a key.
 */
#include "platform/system/keyboard.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ScriptedKeyboardTest, EscapeAtTheNthPoll) {
  ScriptedKeyboard keyboard;
  keyboard.PressAtPoll(3);
  std::vector<int> pressed_at;
  for (int poll = 1; poll <= 5; ++poll) {
    if (keyboard.KeyState(kVirtualKeyEscape)) pressed_at.push_back(poll);
  }
  EXPECT_EQ(pressed_at, std::vector<int>{3});
  // Polls counts every query, the pressed one and the four that found nothing.
  EXPECT_EQ(keyboard.Polls(), 5);
  // The press left its key-down message in the window's queue, to be drained once.
  EXPECT_EQ(keyboard.TakePendingKey(), kVirtualKeyEscape);
  EXPECT_EQ(keyboard.TakePendingKey(), std::nullopt);
}

TEST(ScriptedKeyboardTest, QueueDrainsInOrderAndKeysCountApart) {
  ScriptedKeyboard keyboard;
  keyboard.PressAtPoll(1, kVirtualKeyEscape, /*queue_message=*/false);
  keyboard.PressAtPoll(2, 65);
  keyboard.QueueKey(13);
  // Key 65's first poll finds nothing because its press is at poll 2. Esc's press queues no
  // message, so the queue holds 13, queued directly first, and then 65.
  EXPECT_FALSE(keyboard.KeyState(65));
  EXPECT_TRUE(keyboard.KeyState(kVirtualKeyEscape));  // Esc's first poll
  EXPECT_TRUE(keyboard.KeyState(65));
  EXPECT_EQ(keyboard.PendingKeys(), 2u);
  EXPECT_EQ(keyboard.TakePendingKey(), 13);
  EXPECT_EQ(keyboard.TakePendingKey(), 65);
  EXPECT_EQ(keyboard.TakePendingKey(), std::nullopt);
}

TEST(IdleKeyboardTest, NeverReportsAKey) {
  IdleKeyboard keyboard;
  EXPECT_FALSE(keyboard.KeyState(kVirtualKeyEscape));
  EXPECT_EQ(keyboard.TakePendingKey(), std::nullopt);
}

}  // namespace
}  // namespace platform
