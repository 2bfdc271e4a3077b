#include "app/shell/tray_menu.h"

#include <gtest/gtest.h>

#include "app/shell/no_window.h"

#include "app/shell/own_commands.h"

namespace vellumar::app {
namespace {

TEST(TrayClick, OnlyALeftReleaseShowsTheWindow) {
  struct Case {
    TrayButton button;
    TrayButtonState state;
    bool shows;
  } cases[] = {
      {TrayButton::Left, TrayButtonState::Up, true},
      {TrayButton::Left, TrayButtonState::Down, false},
      {TrayButton::Right, TrayButtonState::Up, false},
      {TrayButton::Right, TrayButtonState::Down, false},
      {TrayButton::Middle, TrayButtonState::Up, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(on_tray_click(c.button, c.state), c.shows)
        << static_cast<int>(c.button) << static_cast<int>(c.state);
}

// Without a window the window steps do nothing; only the flag's effect on closing is seen.
TEST(CloseToTray, ClosesAreHiddenUntilTheTraysQuit) {
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(on_window_event_close());
  on_tray_menu("something else");
  on_tray_menu("open");
  EXPECT_FALSE(quitting());
  EXPECT_TRUE(on_window_event_close());
  on_tray_menu("quit");
  EXPECT_TRUE(quitting());
  EXPECT_FALSE(on_window_event_close());
  EXPECT_FALSE(on_window_event_close());
}

TEST(ChatNewId, FreshIdsInTheUuidLayout) {
  CommandTable own = shell_commands();
  const CommandSpec* spec = nullptr;
  for (const CommandSpec& s : own)
    if (s.name == "chat_new_id") spec = &s;
  ASSERT_TRUE(spec);
  NoWindow ctx;
  auto a = spec->body(Json::object(), ctx);
  auto b = spec->body(Json::object(), ctx);
  ASSERT_TRUE(a && b);
  for (const Json& id : {*a, *b}) {
    std::string s = id.get<std::string>();
    ASSERT_EQ(s.size(), 36u) << s;
    EXPECT_EQ(s[14], '4') << s;
    EXPECT_EQ(s[19], 'a') << s;
    EXPECT_EQ(s[8], '-');
    EXPECT_EQ(s[23], '-');
  }
  EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace vellumar::app
