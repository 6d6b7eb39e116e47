// The window-state saver's rules: what is read when, in which order values
// are written, and what a store failure does to the window.
#include <gmock/gmock.h>

#include "app/core/form_state.h"
#include "core_fixture.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;
using V = app::StoredValue;

// A window that records what the saver did to it.
class RecordingWindow final : public app::FormStateWindow {
 public:
  // A first start must not make this call, so its place in the log tells a restored place from a
  // kept one.
  void KeepRestoredPlace() override { log.push_back("keep place"); }
  app::WindowBounds CurrentBounds() override { return bounds; }
  // The bounds are stored as well as logged, so a later close reads back the place the saver set.
  void SetBounds(const app::WindowBounds& b) override {
    bounds = b;
    log.push_back("bounds " + std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.width) +
                  "x" + std::to_string(b.height));
  }
  void Maximize() override {
    maximized = true;
    log.push_back("maximize");
  }
  bool IsMaximized() override { return maximized; }
  // The same bounds as CurrentBounds, even when maximized, because Maximize here leaves them
  // untouched.
  app::WindowBounds NormalBounds() override { return bounds; }
  void ShowErrorBox(const std::string& message) override { log.push_back("error: " + message); }

  app::WindowBounds bounds{605, 321, 298, 223};
  bool maximized = false;
  std::vector<std::string> log;
};

class FormStateRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both callbacks write into the window's log, so one list shows their order among the calls
    // made on the window.
    saver.SetOnRestoreState([this] { window.log.push_back("restore choices"); });
    saver.SetOnSaveState([this] { window.log.push_back("save choices"); });
  }
  void Start() {
    saver.WindowCreated();
    saver.WindowShown();
    saver.WindowShown();  // a later show restores nothing
  }

  // The saver works on the store and the window, so it is declared last: members are built in this
  // order and destroyed in reverse, and both outlive it.
  MemoryStore store;
  RecordingWindow window;
  app::FormStateSaver saver{store, app::kFormStateSection, window};
};

TEST_F(FormStateRules, FirstStartKeepsTheCurrentPlace) {
  Start();
  // The bounds are set even with an empty store, to the values the window already had.
  EXPECT_THAT(window.log, ElementsAre("bounds 605,321 298x223", "restore choices"));
}

TEST_F(FormStateRules, SavedPlaceIsRestoredAndKept) {
  // Numbers and decimal texts are mixed on purpose, as both must read as numbers. The saved
  // 300x230 differs from the window's 298x223, so the expected log shows that the saved size is
  // not used.
  for (const auto& [name, value] : std::vector<std::pair<std::string, V>>{
           {"Left", V::Number(40)}, {"Top", V::Text("50")}, {"Width", V::Number(300)},
           {"Height", V::Number(230)}, {"Maximized", V::Text("1")}, {"Saved", V::Text("1")}}) {
    store.values[{"FormState", name}] = value;
  }
  Start();
  // The window is placed before it is maximized, and the choices come last.
  EXPECT_THAT(window.log, ElementsAre("keep place", "bounds 40,50 298x223", "maximize", "restore choices"));
}

// The frame is fixed: whatever size was saved, the window opens at the saved
// place with the size it was built with, and the close saves that size again.
struct SavedSizeCase {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::int64_t width;
  std::int64_t height;
  friend void PrintTo(const SavedSizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }
};

class SavedSizeRules : public FormStateRules, public ::testing::WithParamInterface<SavedSizeCase> {};

TEST_P(SavedSizeRules, WindowKeepsItsOwnSizeAtTheSavedPlace) {
  store.values[{"FormState", "Left"}] = V::Number(40);
  store.values[{"FormState", "Top"}] = V::Number(50);
  store.values[{"FormState", "Width"}] = V::Number(GetParam().width);
  store.values[{"FormState", "Height"}] = V::Number(GetParam().height);
  store.values[{"FormState", "Saved"}] = V::Text("1");
  Start();
  EXPECT_THAT(window.log, ElementsAre("keep place", "bounds 40,50 298x223", "restore choices"));
  ASSERT_TRUE(saver.WindowClosing());
  const auto saved = [this](const char* name) { return store.values.at({"FormState", name}); };
  // The store still held the case's own width, such as 30000, so 298 shows that the close wrote
  // over it.
  EXPECT_EQ(saved("Width").number, 298);
  EXPECT_EQ(saved("Height").number, 223);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SavedSizeRules,
                         ::testing::Values(SavedSizeCase{"Nothing", 0, 0}, SavedSizeCase{"Enormous", 30000, 20000},
                                           SavedSizeCase{"Negative", -298, -223}, SavedSizeCase{"WideButFlat", 5000, 2},
                                           SavedSizeCase{"TheWindowsOwn", 298, 223}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every value of the place is read, the size too although it is not used: an
// unreadable one shows the error box, and nothing after it is restored.
class UnreadablePlaceRules : public FormStateRules, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadablePlaceRules, SkipsTheRestOfTheStep) {
  // The other values are missing and read as their defaults, so only this one can raise the error.
  // "Saved" is missing too, and the place is read all the same.
  store.values[{"FormState", GetParam()}] = V::Text("x");
  Start();
  EXPECT_THAT(window.log, ElementsAre(std::string("error: Invalid data type for \"") + GetParam() +
                                      "\" in section \"FormState\": a number was expected."));
}

INSTANTIATE_TEST_SUITE_P(Values, UnreadablePlaceRules, ::testing::Values("Left", "Top", "Width", "Height"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(FormStateRules, CloseWritesEveryValueInOrderThenTheChoices) {
  window.bounds = {10, 20, 298, 223};
  std::vector<std::string> written;
  store.SetWriteObserver([&](const std::string&, const std::string& name, const V& value) {
    // The kind decides which member holds the value; flags are texts, so they show here as 0 or 1.
    written.push_back(name + "=" + (value.kind == V::Kind::kText ? value.text : std::to_string(value.number)));
  });
  EXPECT_TRUE(saver.WindowClosing());
  // "Saved" goes last, so it is written only once the whole place has been stored.
  EXPECT_THAT(written, ElementsAre("Maximized=0", "Left=10", "Top=20", "Width=298", "Height=223", "Saved=1"));
  EXPECT_THAT(window.log, ElementsAre("save choices"));
}

TEST_F(FormStateRules, FailedWriteKeepsTheWindowOpenOnceOnly) {
  // "Width" is the fourth value written: "Maximized", "Left" and "Top" are stored by then, while
  // "Height", "Saved" and the choices are skipped.
  store.failWrites = {"Width"};
  EXPECT_FALSE(saver.WindowClosing());
  EXPECT_THAT(window.log, ElementsAre("error: Cannot write \"Width\" in section \"FormState\" to the saved settings "
                                      "at memory.\n\nClose the window again to close it without saving."));
  EXPECT_FALSE(store.values.contains({"FormState", "Saved"})) << "the writes after the failure are skipped";
  // The store would still refuse "Width", so an empty log after this shows that the second close
  // does not even try to save.
  window.log.clear();
  EXPECT_TRUE(saver.WindowClosing());
  EXPECT_TRUE(window.log.empty()) << "the second close saves nothing";
}

}  // namespace
}  // namespace tidewren::testing
