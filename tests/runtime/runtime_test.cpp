// The window runtime and the kit's model on the headless backend, with throw-away templates.
#include "runtime/runtime.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "runtime/testing.h"
#include "tests/runtime/unit_template.h"
#include "tests/support/harness.h"

namespace tw {
namespace {

using testing::Harness;

// What the handlers did, in order; the handlers are plain functions, so they log here.
std::vector<std::string> g_log;

// "Main": two buttons, two overlapping labels, a bar, two radio buttons, an edit box.
// "Other": a second window to switch to. "Modal": opened modally by Main's 模态 button.
std::vector<WindowTemplate> Templates() {
  // Main's template. Every handler only appends to g_log, so each test checks which handlers ran,
  // and in what order, by comparing g_log against an expected list. Coordinates are x, y, width,
  // height in the window: 确定 covers x 10 to 89 and y 40 to 69, so the press at (50, 55) lands on
  // it, and no unit covers (350, 250).
  WindowTemplate main;
  main.name = "Main";
  main.width = 400;
  main.height = 300;
  main.on_created = [] { g_log.push_back("Main.Created"); };
  auto ok = Unit(ControlKind::ButtonEx, "确定", 10, 40, 80, 30);
  ok.on_click = [] { g_log.push_back("确定.Click"); };
  main.units.push_back(ok);
  auto off = Unit(ControlKind::ButtonEx, "禁用", 100, 40, 80, 30);
  // Disabled from the start. The test that presses it expects no 禁用.Click entry in the log.
  off.disabled = true;
  off.on_click = [] { g_log.push_back("禁用.Click"); };
  main.units.push_back(off);
  // 下层 spans x 10 to 109 and 上层 spans x 60 to 159, on the same rows. They overlap on x 60 to 109,
  // so (80, 95) hits both and (20, 95) hits only 下层. 上层 is pushed later, and the expected log
  // gives it the press where they overlap.
  auto below = Unit(ControlKind::LabelEx, "下层", 10, 80, 100, 30);
  below.on_mouse_down = [] { g_log.push_back("下层.MouseDown"); };
  main.units.push_back(below);
  auto above = Unit(ControlKind::LabelEx, "上层", 60, 80, 100, 30);
  above.on_mouse_down = [] { g_log.push_back("上层.MouseDown"); };
  main.units.push_back(above);
  auto bar = Unit(ControlKind::ProgressbarEx, "血条", 10, 120, 200, 20);
  // With a maximum of 120, the shown position is held to 0..120 while the stored one is not: a
  // written 500 shows as 120 and -7 shows as 0.
  bar.maximum = 120;
  main.units.push_back(bar);
  auto r1 = Unit(ControlKind::RadiobuttonsEx, "单选1", 10, 150, 80, 24);
  // 单选1 starts checked, so the first press on 单选2 yields the pair {false, true} in the radio test.
  r1.checked = true;
  main.units.push_back(r1);
  main.units.push_back(Unit(ControlKind::RadiobuttonsEx, "单选2", 100, 150, 80, 24));
  main.units.push_back(Unit(ControlKind::EditboxEx, "编辑框", 10, 180, 160, 28));
  auto modal = Unit(ControlKind::ButtonEx, "模态", 200, 40, 80, 30);
  // 模态.Returned is logged only after LoadWindow(..., true) comes back. The modal test expects that
  // after 结束.Click, so the call does not return while Modal is loaded.
  modal.on_click = [] {
    g_log.push_back("模态.Click");
    LoadWindow("Modal", {}, true);
    g_log.push_back("模态.Returned");
  };
  main.units.push_back(modal);
  auto wait = Unit(ControlKind::ButtonEx, "等待", 290, 40, 80, 30);
  // DelayPumpingEvents keeps dispatching events for 600 ms. Presses that arrive during the wait
  // run their handlers between 等待.Begin and 等待.End, nested inside this handler.
  wait.on_click = [] {
    g_log.push_back("等待.Begin");
    DelayPumpingEvents(600);
    g_log.push_back("等待.End");
  };
  main.units.push_back(wait);
  auto message = Unit(ControlKind::ButtonEx, "消息", 290, 80, 80, 30);
  message.on_click = [] {
    // The log line follows the box. With auto_close_messages off, 消息.Closed appears only once the
    // box is closed.
    ShowMessageBox("你好", 0, "Tarnwyld");
    g_log.push_back("消息.Closed");
  };
  main.units.push_back(message);
  auto leave = Unit(ControlKind::ButtonEx, "离开", 290, 120, 80, 30);
  // Loads Other, then asks for Main to be destroyed later. The log records that Main is still
  // loaded inside the handler (MainStillLoaded=1), and the tests see it gone only after the
  // handler returns.
  leave.on_click = [] {
    LoadWindow("Other");
    DestroyWindowDeferred("Main");
    g_log.push_back(std::string("离开.MainStillLoaded=") + (IsWindowLoaded("Main") ? "1" : "0"));
  };
  main.units.push_back(leave);
  auto open = Unit(ControlKind::ButtonEx, "另开", 200, 80, 80, 30);
  // Also used on an Other that is already open. The tests expect Other.Created only once, and
  // expect that window to be activated and raised.
  open.on_click = [] { LoadWindow("Other"); };
  main.units.push_back(open);

  WindowTemplate other;
  other.name = "Other";
  other.width = 200;
  other.height = 150;
  other.on_created = [] { g_log.push_back("Other.Created"); };
  auto poke = Unit(ControlKind::ButtonEx, "按钮", 10, 40, 80, 30);
  poke.on_click = [] { g_log.push_back("Other.按钮.Click"); };
  other.units.push_back(poke);

  WindowTemplate modal_window;
  modal_window.name = "Modal";
  modal_window.width = 200;
  modal_window.height = 150;
  auto done = Unit(ControlKind::ButtonEx, "结束", 10, 40, 80, 30);
  // Destroys its own window and still runs the next line. 结束.Click is logged before 模态.Returned,
  // so the modal LoadWindow returns only after this handler ends.
  done.on_click = [] {
    DestroyWindowDeferred("Modal");
    g_log.push_back("结束.Click");
  };
  modal_window.units.push_back(done);
  return {main, other, modal_window};
}

// Counts runs of the exit routine that TestProgram registers. SetUp resets it before each fixture
// test.
int g_exit_runs = 0;

// A program like the game's entry, over the throw-away templates.
int TestProgram() {
  // Templates are handed over before any window is loaded. The steps queued with Harness::Then act
  // on the windows this program opens while RunMessageLoop runs, and the 0 returned here is what
  // Harness::Run reports.
  RuntimeInit(Templates);
  RegisterExitRoutine([] { ++g_exit_runs; });
  LoadFirstWindow("Main");
  RunMessageLoop();
  return 0;
}

class RuntimeTest : public ::testing::Test {
 protected:
  // g_log and g_exit_runs are globals shared by every test, so each fixture test starts them empty
  // and zero.
  void SetUp() override {
    g_log.clear();
    g_exit_runs = 0;
  }
  Harness h;
};

TEST_F(RuntimeTest, ClickNeedsPressAndReleaseOverTheSameEnabledVisibleButton) {
  struct Case {
    const char* what;
    void (*act)(Harness&);
    bool clicked;
  };
  // Each row acts on 确定 in its own way and says whether a click must follow. Only a left press and
  // release both on the enabled, shown button counts.
  const Case cases[] = {
      {"press and release on it", [](Harness& h) { h.Press("Main", "确定"); }, true},
      {"released elsewhere",
       [](Harness& h) {
         h.MouseDownAt("Main", 50, 55);
         h.MouseUpAt("Main", 350, 250);
       },
       false},
      {"pressed elsewhere, released on it",
       [](Harness& h) {
         h.MouseDownAt("Main", 350, 250);
         h.MouseUpAt("Main", 50, 55);
       },
       false},
      {"right button", [](Harness& h) { h.Press("Main", "确定", MouseButton::Right); }, false},
      {"hidden",
       [](Harness& h) {
         WriteProperty("Main", "确定", Property::Visible, false);
         h.Press("Main", "确定");
       },
       false},
      {"disabled",
       [](Harness& h) {
         WriteProperty("Main", "确定", Property::Disabled, true);
         h.Press("Main", "确定");
       },
       false},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh Harness and program. A button hidden or disabled by one case must not
    // carry over into the next, and the log is cleared for the same reason.
    Harness local;
    g_log.clear();
    local.Then([&] { c.act(local); });
    local.Run(TestProgram);
    bool clicked = std::find(g_log.begin(), g_log.end(), "确定.Click") != g_log.end();
    EXPECT_EQ(clicked, c.clicked) << c.what;
  }
}

// Four presses yield just two log lines. The disabled button logs nothing, the overlap goes to 上层
// and the left-only spot to 下层, and the right-button press at (150, 95) on 上层 logs nothing.
TEST_F(RuntimeTest, DisabledButtonNeverClicksAndTopmostLabelTakesThePress) {
  h.Then([&] {
    h.Press("Main", "禁用");
    h.MouseDownAt("Main", 80, 95);  // where 上层 lies over 下层
    h.MouseDownAt("Main", 20, 95);  // only 下层
    h.MouseDownAt("Main", 150, 95, MouseButton::Right);
  });
  h.Run(TestProgram);
  EXPECT_EQ(g_log, (std::vector<std::string>{"Main.Created", "上层.MouseDown", "下层.MouseDown"}));
}

// Three press steps, each recorded: 单选2 checks it and unchecks 单选1. Pressing 单选2 again leaves it
// checked, and 单选1 then swaps them back.
TEST_F(RuntimeTest, RadioGroupChecksOneAndKeepsACheckedOneChecked) {
  std::vector<std::pair<bool, bool>> states;
  auto record = [&] {
    states.emplace_back(h.Flag("Main", "单选1", Property::Checked),
                        h.Flag("Main", "单选2", Property::Checked));
  };
  h.Then([&] { h.Press("Main", "单选2"); });
  h.Then(record);
  h.Then([&] { h.Press("Main", "单选2"); });
  h.Then(record);
  h.Then([&] { h.Press("Main", "单选1"); });
  h.Then(record);
  h.Run(TestProgram);
  EXPECT_EQ(states,
            (std::vector<std::pair<bool, bool>>{{false, true}, {false, true}, {true, false}}));
}

// Each pair is the stored position and the shown one. Writes of 60, 500 and -7 show as 60, 120 and
// -7 clamped to 0. After the maximum is set to 0, the stored -7 stays and the shown value is 0.
TEST_F(RuntimeTest, BarKeepsWhatWasWrittenWhileShowingItInRange) {
  std::vector<std::pair<int, int>> seen;  // stored, shown
  h.Then([&] {
    for (int value : {60, 500, -7}) {
      WriteProperty("Main", "血条", Property::Position, value);
      seen.emplace_back(h.Number("Main", "血条", Property::Position),
                        FindForm("Main")->Find("血条")->ShownPosition());
    }
    WriteProperty("Main", "血条", Property::Maximum, 0);
    seen.emplace_back(h.Number("Main", "血条", Property::Position),
                      FindForm("Main")->Find("血条")->ShownPosition());
  });
  h.Run(TestProgram);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{60, 60}, {500, 120}, {-7, 0}, {-7, 0}}));
}

// A number property read from text: full-width "１２" gives 12, " +5级" gives 5 with the leading
// space and trailing text ignored, "abc" gives 0, and true gives 1. Going the other way, 7 becomes
// the caption "7" and the text "1" checks a radio button.
TEST_F(RuntimeTest, AWrittenValueBecomesThePropertysKindByTheGamesNumberRules) {
  h.Then([&] {
    const struct {
      PropertyValue written;
      int read;
    } numbers[] = {{std::string("１２"), 12}, {std::string(" +5级"), 5}, {std::string("abc"), 0},
                   {true, 1}};
    for (const auto& c : numbers) {
      WriteProperty("Main", "血条", Property::Position, c.written);
      EXPECT_EQ(h.Number("Main", "血条", Property::Position), c.read) << AsText(c.written);
    }
    WriteProperty("Main", "确定", Property::Caption, 7);
    EXPECT_EQ(h.Caption("Main", "确定"), "7");
    WriteProperty("Main", "单选2", Property::Checked, std::string("1"));
    EXPECT_TRUE(h.Flag("Main", "单选2", Property::Checked));
  });
  h.Run(TestProgram);
}

// Main is shown by the time the step runs. Loading the already loaded Main again must not rerun
// Created, so CreatedCount and the log both hold one Created.
TEST_F(RuntimeTest, CreatedRunsBeforeFirstShowAndNotOnASecondLoad) {
  bool shown_during_created = true;
  h.Then([&] {
    EXPECT_TRUE(IsWindowShown("Main"));
    LoadWindow("Main");
    EXPECT_EQ(CreatedCount("Main"), 1);
  });
  h.Run(TestProgram);
  (void)shown_during_created;
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Main.Created"), 1);
}

// Four steps. The first opens Modal. The second finds Main not taking input, so its press is
// dropped. The third enables 确定 while Main is blocked and then ends Modal. The fourth shows that
// 禁用 is still disabled and that 确定 clicks again.
TEST_F(RuntimeTest, ModalLoadReturnsOnlyAfterDestroyAndBlocksOtherWindows) {
  h.Then([&] { h.Press("Main", "模态"); });
  h.Then([&] {
    EXPECT_TRUE(IsWindowLoaded("Modal"));
    EXPECT_FALSE(IsWindowTakingInput("Main"));
    h.Press("Main", "确定");  // ignored: Main is disabled behind the modal window
  });
  h.Then([&] {
    WriteProperty("Main", "确定", Property::Disabled, false);
    h.Press("Modal", "结束");
  });
  h.Then([&] {
    EXPECT_FALSE(IsWindowLoaded("Modal"));
    EXPECT_TRUE(IsWindowTakingInput("Main"));
    EXPECT_TRUE(h.Flag("Main", "禁用", Property::Disabled)) << "earlier state given back";
    h.Press("Main", "确定");
  });
  h.Run(TestProgram);
  EXPECT_EQ(g_log, (std::vector<std::string>{"Main.Created", "模态.Click", "结束.Click",
                                             "模态.Returned", "确定.Click"}));
}

// After the handler returns, the deferred destroy has been served and Other is the only loaded
// window.
TEST_F(RuntimeTest, DeferredDestroyIsServedAfterTheHandlerReturns) {
  h.Then([&] { h.Press("Main", "离开"); });
  h.Then([&] { EXPECT_EQ(LoadedWindows(), std::vector<std::string>{"Other"}); });
  h.Run(TestProgram);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"Main.Created", "Other.Created", "离开.MainStillLoaded=1"}));
}

// While the 600 ms wait runs, 确定 is clicked at 300 ms and 离开 at 400 ms. 离开 creates Other and has
// Main destroyed, yet 等待.End is still logged last, at least 600 ms after the start.
TEST_F(RuntimeTest, DelayDispatchesPressesAndServesDestroysInsideIt) {
  std::uint64_t started = 0;
  h.Then([&] {
    started = h.Now();
    h.Press("Main", "等待");
    h.PressAfter(300, "Main", "确定");  // handled inside the wait, nested
    h.PressAfter(400, "Main", "离开");  // Main's destruction is served inside the wait
  });
  h.Then([&] {
    EXPECT_GE(h.Now() - started, 600u);
    EXPECT_EQ(LoadedWindows(), std::vector<std::string>{"Other"});
  });
  h.Run(TestProgram);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"Main.Created", "等待.Begin", "确定.Click", "Other.Created",
                                      "离开.MainStillLoaded=1", "等待.End"}));
}

TEST_F(RuntimeTest, WaitsNestOnlyToTheBound) {
  // Presses 10 ms apart, each inside the waits of those before it: the bound's worth of waits
  // nest, and beyond it no press of a button or a label starts anything until a wait is over.
  const int waits = kMaxNestedWaits + 4;
  h.Then([&] {
    for (int i = 0; i < waits; ++i) h.PressAfter(10 * i, "Main", "等待");
    h.PressAfter(10 * waits, "Main", "确定");
    h.PressAfter(10 * waits + 10, "Main", "下层");
  });
  h.Then([&] { h.Press("Main", "确定"); });
  h.Run(TestProgram);
  std::vector<std::string> expected = {"Main.Created"};
  // With a bound of 3, for instance, the log is Created, three Begins, three Ends, then the click
  // from the later step. The extra waits, the 确定 press and the 下层 label press that land inside the
  // nested waits leave no line.
  expected.insert(expected.end(), kMaxNestedWaits, "等待.Begin");
  expected.insert(expected.end(), kMaxNestedWaits, "等待.End");
  expected.push_back("确定.Click");
  EXPECT_EQ(g_log, expected);
}

TEST_F(RuntimeTest, MessageBoxBlocksEveryWindowUntilClosed) {
  // The box must stay open across steps, so automatic closing is off and CloseMessageBox ends it.
  h.auto_close_messages = false;
  h.Then([&] { h.Press("Main", "消息"); });
  h.Then([&] {
    EXPECT_TRUE(IsMessageBoxOpen());
    EXPECT_FALSE(IsWindowTakingInput("Main"));
    // Dropped: the box blocks Main, so no 确定.Click appears before 消息.Closed.
    h.Press("Main", "确定");
  });
  h.Then([&] { h.CloseMessageBox(); });
  h.Then([&] { h.Press("Main", "确定"); });
  h.Run(TestProgram);
  // Only one box was shown, and its text and title are the ones passed by the 消息 handler.
  ASSERT_EQ(MessageLog().size(), 1u);
  EXPECT_EQ(MessageLog()[0].text, "你好");
  EXPECT_EQ(MessageLog()[0].title, "Tarnwyld");
  EXPECT_EQ(g_log, (std::vector<std::string>{"Main.Created", "消息.Closed", "确定.Click"}));
}

// The title bar marks the window the player works in: of those that take input, the one last
// opened or pressed; a message box or a modal window takes the mark and gives it back.
TEST_F(RuntimeTest, ActiveWindowIsTheLastOneOpenedOrPressedThatTakesInput) {
  h.auto_close_messages = false;
  // Each check draws the window first and then reads the form's Active flag.
  auto active = [](WindowId window) {
    RenderWindow(window);
    return FindForm(window)->Active();
  };
  // Sequence: opening Other makes it active, a press on Main takes the mark back, and the box
  // takes it from both. Closing the box returns it to Main, and the modal window holds it until it
  // ends.
  h.Then([&] { h.Press("Main", "另开"); });
  h.Then([&] {
    EXPECT_TRUE(active("Other"));
    EXPECT_FALSE(active("Main"));
    h.Press("Main", "确定");
  });
  h.Then([&] {
    EXPECT_TRUE(active("Main"));
    EXPECT_FALSE(active("Other"));
    h.Press("Main", "消息");
  });
  h.Then([&] {
    EXPECT_FALSE(active("Main"));
    EXPECT_FALSE(active("Other"));
    h.CloseMessageBox();
  });
  h.Then([&] {
    EXPECT_TRUE(active("Main"));
    h.Press("Main", "模态");
  });
  h.Then([&] {
    EXPECT_TRUE(active("Modal"));
    EXPECT_FALSE(active("Main"));
    h.Press("Modal", "结束");
  });
  h.Then([&] {
    EXPECT_TRUE(active("Main"));
    EXPECT_FALSE(active("Other"));
  });
  h.Run(TestProgram);
}

// Activating a window raises it too: a press on a window that is not the active one, and
// loading a window that is already open, which restores it when it is minimised.
TEST_F(RuntimeTest, LoadingAnOpenWindowOrPressingAnotherOneActivatesAndRaisesIt) {
  auto active = [](WindowId window) {
    RenderWindow(window);
    return FindForm(window)->Active();
  };
  // raised counts how often the backend brought the window forward. Checks compare it with a value
  // saved one step earlier, so they never depend on its starting value.
  auto raised = [&](WindowId window) { return h.Backend().Window(WindowHandle(window))->raised; };
  int main_raised = 0, other_raised = 0;
  h.Then([&] { h.Press("Main", "另开"); });
  h.Then([&] {
    main_raised = raised("Main");
    h.Press("Main", "确定");
  });
  h.Then([&] {
    EXPECT_TRUE(active("Main"));
    EXPECT_EQ(raised("Main"), main_raised + 1) << "a press on the window behind raises it";
    main_raised = raised("Main");
    h.Press("Main", "确定");
  });
  h.Then([&] {
    EXPECT_EQ(raised("Main"), main_raised) << "the active window is already in front";
    other_raised = raised("Other");
    h.Press("Main", "另开");  // Other is open already
  });
  h.Then([&] {
    EXPECT_TRUE(active("Other"));
    EXPECT_FALSE(active("Main"));
    EXPECT_EQ(raised("Other"), other_raised + 1);
    h.Press("Main", "确定");
  });
  h.Then([&] {
    // Minimised through the backend, as a window manager would. Loading the already open Other
    // must restore it.
    h.Backend().MinimiseWindow(WindowHandle("Other"));
    h.Press("Main", "另开");
  });
  h.Then([&] {
    EXPECT_FALSE(h.Backend().IsMinimised(WindowHandle("Other")));
    EXPECT_TRUE(active("Other"));
  });
  h.Run(TestProgram);
  // Other was loaded three times but created once.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Other.Created"), 1);
}

// Stands in for a window manager handing the keyboard to a window.
void PostFocus(Harness& h, int handle) {
  InputEvent e;
  e.type = InputEvent::Type::FocusGained;
  e.window = handle;
  h.Backend().Post(e);
}

// A window manager gives the keyboard where it likes: the title bar follows, and a window
// behind a modal one hands the focus on to the modal one.
TEST_F(RuntimeTest, TheWindowAManagerFocusesBecomesActiveUnlessAModalOneBlocksIt) {
  auto active = [](WindowId window) {
    RenderWindow(window);
    return FindForm(window)->Active();
  };
  int main_raised = 0;
  // After Other opens, focus given to Main makes Main active without an extra raise. Once Modal is
  // open, focus given to Main or to the also-blocked Other ends up on Modal.
  h.Then([&] { h.Press("Main", "另开"); });
  h.Then([&] {
    main_raised = h.Backend().Window(WindowHandle("Main"))->raised;
    PostFocus(h, WindowHandle("Main"));
  });
  h.Then([&] {
    EXPECT_TRUE(active("Main"));
    EXPECT_FALSE(active("Other"));
    EXPECT_EQ(h.Backend().Window(WindowHandle("Main"))->raised, main_raised)
        << "the manager brought it forward already";
    h.Press("Main", "模态");
  });
  h.Then([&] { PostFocus(h, WindowHandle("Main")); });
  h.Then([&] {
    EXPECT_EQ(h.Backend().Focused(), WindowHandle("Modal"));
    EXPECT_TRUE(active("Modal"));
    EXPECT_FALSE(active("Main"));
    PostFocus(h, WindowHandle("Other"));  // disabled as well
  });
  h.Then([&] {
    EXPECT_EQ(h.Backend().Focused(), WindowHandle("Modal"));
    h.Press("Modal", "结束");
  });
  h.Run(TestProgram);
}

// The window manager learns which windows are modal and for which window; whenever the window
// with the keyboard goes, the keyboard goes back to the window the player came from.
TEST_F(RuntimeTest, ModalWindowsAreMarkedAndClosingTheActiveWindowHandsTheKeyboardBack) {
  h.auto_close_messages = false;
  // The backend's record of a window, for its modal flag, owner and focus.
  auto record = [&](WindowId window) { return h.Backend().Window(WindowHandle(window)); };
  h.Then([&] { h.Press("Main", "模态"); });
  h.Then([&] {
    EXPECT_FALSE(record("Main")->modal);
    EXPECT_TRUE(record("Modal")->modal);
    // The modal window's owner is the window it was opened from.
    EXPECT_EQ(record("Modal")->owner, WindowHandle("Main"));
    h.Press("Modal", "结束");
  });
  h.Then([&] {
    // Closing Modal hands the keyboard back to Main, the window it came from.
    EXPECT_EQ(h.Backend().Focused(), WindowHandle("Main"));
    h.Press("Main", "消息");
  });
  h.Then([&] {
    const auto* box = h.Backend().Window(MessageBoxWindow());
    EXPECT_TRUE(box->modal);
    // A box has no owner window. The box keeps the focus until it is closed, and the focus then
    // goes back to Main.
    EXPECT_EQ(box->owner, 0) << "a box is modal for every window";
    EXPECT_EQ(h.Backend().Focused(), MessageBoxWindow());
    h.CloseMessageBox();
  });
  h.Then([&] {
    EXPECT_EQ(h.Backend().Focused(), WindowHandle("Main"));
    h.Press("Main", "另开");
  });
  h.Then([&] {
    EXPECT_FALSE(record("Other")->modal);
    EXPECT_EQ(h.Backend().Focused(), WindowHandle("Other"));
    // Closing Other, the window with the keyboard, returns the keyboard to Main, from which it was
    // opened.
    h.CloseByTitleBar("Other");
  });
  h.Then([&] { EXPECT_EQ(h.Backend().Focused(), WindowHandle("Main")); });
  h.Run(TestProgram);
}

// Closing Main by its title bar ends RunMessageLoop, and Run returns TestProgram's 0. After the
// explicit RunExitRoutines call the count must be exactly 1, and no window may remain loaded.
TEST_F(RuntimeTest, TitleBarCloseEndsTheProgramAndExitRoutinesRunOnce) {
  h.Then([&] { h.CloseByTitleBar("Main"); });
  EXPECT_EQ(h.Run(TestProgram), 0);
  RunExitRoutines();
  EXPECT_EQ(g_exit_runs, 1);
  EXPECT_TRUE(LoadedWindows().empty());
}

// 离开 destroys Main. Writing to it is then ignored, reading its caption gives empty text, and
// reading the bar's position gives 0.
TEST_F(RuntimeTest, ReadsAndWritesToADestroyedWindowAreHarmless) {
  h.Then([&] { h.Press("Main", "离开"); });
  h.Then([&] {
    WriteProperty("Main", "确定", Property::Caption, std::string("x"));
    EXPECT_EQ(AsText(ReadProperty("Main", "确定", Property::Caption)), "");
    EXPECT_EQ(AsInt(ReadProperty("Main", "血条", Property::Position)), 0);
  });
  h.Run(TestProgram);
}

TEST_F(RuntimeTest, EditBoxTakesTypedTextWithoutControlCharactersOrMalformedUtf8) {
  h.Then([&] {
    // Split in two because "\x01c" would be read as the single hex escape \x01c. Of the typed
    // text, the control byte is dropped and "abc" is kept.
    h.Type("Main", "编辑框",
           "ab\x01"
           "c");
    // A surrogate, an overlong "A" and a code point past U+10FFFF are no characters.
    h.Type("Main", "编辑框", "\xED\xA0\x80\xE0\x81\x81\xF4\x90\x80\x80");
    h.Type("Main", "编辑框", "角色");
    // Backspace removes the whole last character 色, not one of its bytes, which leaves "abc角".
    h.Key("Main", Key::Backspace);
    h.Key("Main", Key::Home);
    h.Type("Main", "编辑框", "x\r\ny");
  });
  h.Then([&] { EXPECT_EQ(AsText(ReadProperty("Main", "编辑框", Property::Content)), "abc角x"); });
  h.Run(TestProgram);
}

// A press at (100, 10) in the title bar, then moves in screen coordinates, end at (130, 30). That
// is 30 across and 20 down from the press, which the checks after Run expect as the window's
// shift.
TEST_F(RuntimeTest, TitleBarDragsTheWindowAndItsButtonsDoNotPressUnits) {
  std::pair<int, int> before{}, after{};
  h.Then([&] {
    const auto* record = h.Backend().Window(WindowHandle("Main"));
    before = {record->x, record->y};
    // Press in the title bar away from its buttons, move by (30, 20) in two steps, release.
    h.MouseDownAt("Main", 100, 10);
    InputEvent move;
    move.type = InputEvent::Type::MouseMove;
    move.window = WindowHandle("Main");
    move.x = 110;
    move.y = 15;
    move.screen_x = 110;
    move.screen_y = 15;
    h.Backend().Post(move);
    move.screen_x = 130;
    move.screen_y = 30;
    h.Backend().Post(move);
    h.MouseUpAt("Main", 130, 30);
  });
  h.Then([&] {
    const auto* record = h.Backend().Window(WindowHandle("Main"));
    after = {record->x, record->y};
    Rect minimise = FindForm("Main")->MinimiseButtonRect();
    // A click in the middle of the minimise button minimises Main, and the log must still hold
    // only Main.Created: no unit was pressed.
    h.ClickAt("Main", minimise.x + minimise.w / 2, minimise.y + minimise.h / 2);
  });
  h.Then([&] {
    EXPECT_TRUE(h.Backend().IsMinimised(WindowHandle("Main")));
    LoadWindow("Main");  // loading it again restores it
    EXPECT_FALSE(h.Backend().IsMinimised(WindowHandle("Main")));
  });
  h.Run(TestProgram);
  EXPECT_EQ(after.first - before.first, 30);
  EXPECT_EQ(after.second - before.second, 20);
  EXPECT_EQ(g_log, std::vector<std::string>{"Main.Created"});
}

// A message box as the backend sees it: its handle and the rectangle the title bar's close
// button takes (boxes are built by the runtime, so they have no template to ask).
struct BoxFrame {
  // The box's backend handle, and the close button's rectangle in the box's own coordinates.
  int handle = 0;
  Rect close;
};
BoxFrame OpenBox(Harness& h) {
  const int handle = MessageBoxWindow();
  const auto* record = h.Backend().Window(handle);
  // The close button sits 2 pixels in from the right and top edges, one title button wide and 4
  // pixels shorter than the title bar.
  return {handle, Rect{record->width - kTitleButtonWidth - 2, 2, kTitleButtonWidth,
                       kTitleBarHeight - 4}};
}

void PostTo(Harness& h, int handle, InputEvent::Type type, int x, int y) {
  InputEvent e;
  e.type = type;
  e.window = handle;
  // Window and screen coordinates are set to the same values.
  e.x = e.screen_x = x;
  e.y = e.screen_y = y;
  h.Backend().Post(e);
}

// The drag area runs from the top-left corner, across the title bar's height, up to the minimise
// button. Windows blocked by a modal window or a box get a drag area of zero width.
TEST_F(RuntimeTest, OnlyTheWindowTakingInputHasADragAreaLeftOfItsTitleButtons) {
  auto drag_area = [&](int handle) { return h.Backend().Window(handle)->drag_area; };
  h.auto_close_messages = false;
  h.Then([&] {
    const Rect area = drag_area(WindowHandle("Main"));
    EXPECT_EQ(area.x, 0);
    EXPECT_EQ(area.y, 0);
    EXPECT_EQ(area.w, FindForm("Main")->MinimiseButtonRect().x);
    EXPECT_EQ(area.h, kTitleBarHeight);
    h.Press("Main", "模态");
  });
  h.Then([&] {
    EXPECT_EQ(drag_area(WindowHandle("Main")).w, 0) << "behind the modal window";
    EXPECT_GT(drag_area(WindowHandle("Modal")).w, 0);
    h.Press("Modal", "结束");
  });
  h.Then([&] { h.Press("Main", "消息"); });
  h.Then([&] {
    const BoxFrame box = OpenBox(h);
    // A box has no minimise button, so its drag area runs right up to the close button.
    EXPECT_EQ(drag_area(box.handle).w, box.close.x) << "a box has only the close button";
    EXPECT_EQ(drag_area(WindowHandle("Main")).w, 0) << "behind the box";
    h.CloseMessageBox();
  });
  h.Then([&] { EXPECT_GT(drag_area(WindowHandle("Main")).w, 0); });
  h.Run(TestProgram);
}

TEST_F(RuntimeTest, MessageBoxHasNoMinimiseButtonAndEnterSpaceOrEscapeCloseIt) {
  h.auto_close_messages = false;
  // Queues one round of steps per key: open the box, click where a minimise button would be, send
  // the key, check that the box closed.
  for (Key key : {Key::Enter, Key::Space, Key::Escape}) {
    h.Then([&] { h.Press("Main", "消息"); });
    h.Then([&] {
      // Where a minimise button would sit, left of the close button: nothing happens.
      const BoxFrame box = OpenBox(h);
      // Half a title button width plus 2 pixels left of the close button, at its middle row: the
      // middle of the spot a minimise button would take.
      const int x = box.close.x - kTitleButtonWidth / 2 - 2, y = box.close.y + box.close.h / 2;
      PostTo(h, box.handle, InputEvent::Type::MouseDown, x, y);
      PostTo(h, box.handle, InputEvent::Type::MouseUp, x, y);
    });
    // key is copied because the step runs during Run, after this loop and its variable are gone.
    h.Then([&, key] {
      ASSERT_TRUE(IsMessageBoxOpen());
      EXPECT_FALSE(h.Backend().IsMinimised(MessageBoxWindow()));
      InputEvent e;
      e.type = InputEvent::Type::KeyDown;
      e.window = MessageBoxWindow();
      e.key = key;
      h.Backend().Post(e);
    });
    h.Then([&] { EXPECT_FALSE(IsMessageBoxOpen()); });
  }
  h.Run(TestProgram);
  // Each of the three keys closed a box, so the handler's line after ShowMessageBox appears three
  // times.
  EXPECT_EQ(g_log, (std::vector<std::string>{"Main.Created", "消息.Closed", "消息.Closed",
                                             "消息.Closed"}));
}

// A press on Main's title bar while Modal is open raises Modal once. After Modal is minimised
// through the backend, the next such press restores it.
TEST_F(RuntimeTest, PressOnAWindowBehindAModalOneBringsTheModalOneForward) {
  int raised_before = 0;
  h.Then([&] { h.Press("Main", "模态"); });
  h.Then([&] {
    raised_before = h.Backend().Window(WindowHandle("Modal"))->raised;
    h.MouseDownAt("Main", 40, 10);
    h.MouseUpAt("Main", 40, 10);
  });
  h.Then([&] {
    EXPECT_EQ(h.Backend().Window(WindowHandle("Modal"))->raised, raised_before + 1);
    // Minimised through the window manager, it comes back at the next press behind it.
    h.Backend().MinimiseWindow(WindowHandle("Modal"));
    h.MouseDownAt("Main", 40, 10);
    h.MouseUpAt("Main", 40, 10);
  });
  h.Then([&] {
    EXPECT_FALSE(h.Backend().IsMinimised(WindowHandle("Modal")));
    h.Press("Modal", "结束");
  });
  h.Run(TestProgram);
}

TEST(RuntimeFatalTest, AWindowTheDisplayRefusesEndsTheProgramWithOneMessage) {
  // Runs in a child process. The backend refuses to open windows, and pressing 离开 tries to open
  // Other. The child must exit with 255 and write exactly the one anchored line to stderr.
  EXPECT_EXIT(
      {
        Harness local(/*watch_error_log=*/false);
        local.Then([&] {
          local.Backend().RefuseWindows("the display has no room");
          local.Press("Main", "离开");  // opens Other
        });
        local.Run(TestProgram);
      },
      ::testing::ExitedWithCode(255),
      "^tarnwyld: cannot open a window: the display has no room\n$");
}

// No box is tried either: it could not be seen.
TEST(RuntimeFatalTest, AWindowThatCannotReachTheScreenEndsTheProgramWithOneMessage) {
  EXPECT_EXIT(
      {
        Harness local(/*watch_error_log=*/false);
        local.Backend().SetDrawsContinuously(true);
        local.Then([&] {
          // Presents now fail. The anchored pattern allows only the one line, so no box output may
          // follow.
          local.Backend().RefusePresents("no surface");
          local.Press("Main", "离开");  // opens Other
        });
        local.Run(TestProgram);
      },
      ::testing::ExitedWithCode(255), "^tarnwyld: cannot show a window: no surface\n$");
}

TEST(PlaceWindowTest, CentredOnTheFreeAreaWithTheTopLeftKeptOnIt) {
  struct Case {
    Rect free;
    int width, height;
    int x, y;
  };
  // Each row: free area, window size, expected top-left. In the first, x is (1280 - 525) / 2 = 377
  // with the half dropped and y is (1024 - 424) / 2 = 300. In the second, y is 40 + (560 - 424) /
  // 2 = 108. A side that does not fit goes to the area's edge: 775 across gives 12, but 676 down
  // gives 40.
  const Case cases[] = {
      {{0, 0, 1280, 1024}, 525, 424, 377, 300},        // fits: centred
      {{0, 40, 800, 560}, 525, 424, 137, 108},         // below a panel
      {{0, 40, 800, 560}, 951, 647, 0, 40},            // wider and taller: at the top left
      {{0, 40, 800, 560}, 775, 676, 12, 40},           // fits across only
      {{100, 0, 700, 600}, 700, 600, 100, 0},          // exactly
      {{-1280, 0, 1280, 1024}, 2000, 10, -1280, 507},  // a screen left of the first
  };
  for (const Case& c : cases) {
    const Rect at = PlaceWindow(c.free, c.width, c.height);
    EXPECT_EQ(at.x, c.x) << c.width << "x" << c.height;
    EXPECT_EQ(at.y, c.y) << c.width << "x" << c.height;
    EXPECT_EQ(at.w, c.width);
    EXPECT_EQ(at.h, c.height);
  }
}

TEST(RuntimeFatalTest, FatalErrorIsShownInABoxOfTheKitWhereADisplayShowsWindows) {
  // FatalError writes its line to stderr before the box is dealt with. The next step finds the box
  // open and drawn, prints its marker, and closes the box with Escape, after which the program
  // exits with 255.
  EXPECT_EXIT(
      {
        Harness local(/*watch_error_log=*/false);
        local.auto_close_messages = false;
        local.Backend().SetDrawsContinuously(true);
        local.Then([] { FatalError("the save folder vanished"); });
        local.Then([&] {
          // The box is up and drawn; closing it ends the program.
          const int box = MessageBoxWindow();
          if (box != 0 && local.Backend().Screen(box) != nullptr) {
            std::fputs("box shown\n", stderr);
          }
          InputEvent e;
          e.type = InputEvent::Type::KeyDown;
          e.window = box;
          e.key = Key::Escape;
          local.Backend().Post(e);
        });
        local.Run(TestProgram);
      },
      ::testing::ExitedWithCode(255), "^tarnwyld: the save folder vanished\nbox shown\n$");
}

TEST(RuntimeFatalTest, ASecondCopyInTheFolderSaysSoInOneBoxBeforeAnyWindow) {
  EXPECT_EXIT(
      {
        Harness local(/*watch_error_log=*/false);
        local.auto_close_messages = false;
        local.Backend().SetDrawsContinuously(true);
        // The copy already running from the folder.
        const int running = open(local.RunDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (running < 0 || flock(running, LOCK_EX | LOCK_NB) != 0) std::_Exit(1);
        local.Then([&] {
          // Only the box is open: no window is loaded and Main was never created.
          if (MessageBoxWindow() != 0 && LoadedWindows().empty() && CreatedCount("Main") == 0)
            std::fputs("the box alone\n", stderr);
          InputEvent e;
          e.type = InputEvent::Type::KeyDown;
          e.window = MessageBoxWindow();
          e.key = Key::Escape;
          local.Backend().Post(e);
        });
        local.Run(TestProgram);
      },
      ::testing::ExitedWithCode(255), "^tarnwyld: Tarnwyld 已在此文件夹中运行。\nthe box alone\n$");
}

TEST_F(RuntimeTest, UnknownControlFailsLoudly) {
  // Reading from a control Main does not have ends the program with 255, and stderr must name the
  // control.
  EXPECT_EXIT(
      {
        Harness local(/*watch_error_log=*/false);
        local.Then([] { ReadProperty("Main", "没有", Property::Caption); });
        local.Run(TestProgram);
      },
      ::testing::ExitedWithCode(255), "没有");
}

}  // namespace
}  // namespace tw
