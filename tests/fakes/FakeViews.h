#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/BadgeView.h"
#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/View.h"
#include "platform/WebView.h"

namespace zelk::testing {

// One ordered record of what the screen did to the fakes that share it, for tests of the order of steps.
// Events read "name.operation(argument)".
struct EventLog {
    std::vector<std::string> events;
    void clear() { events.clear(); }
};

// The part of every fake view that does not depend on its interface: name, geometry and the view tree.
class FakeViewNode {
  public:
    explicit FakeViewNode(std::string name) : name(std::move(name)) {}
    virtual ~FakeViewNode() = default;

    std::string name;
    EventLog* log = nullptr;
    Rect frame_;
    double alpha_ = 1;
    bool hidden_ = false;
    std::vector<View*> subviews_;
    View* superview_ = nullptr;

    void record(const std::string& operation, const std::string& argument = "") const;
    static FakeViewNode* of(View* view);
    static std::string nameOf(View* view);
};

// Implements View for a fake of any view interface.
template <typename Interface>
class FakeViewOf : public Interface, public FakeViewNode {
  public:
    explicit FakeViewOf(std::string name, Rect frame = {}) : FakeViewNode(std::move(name)) { frame_ = frame; }
    ~FakeViewOf() override {
        // Leaves the tree cleanly, so that a view the screen owned does not dangle in the layout.
        removeFromSuperview();
        for (View* child : subviews_) {
            if (FakeViewNode* node = of(child)) {
                node->superview_ = nullptr;
            }
        }
    }

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override { frame_ = frame; }
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override {
        alpha_ = alpha;
        record("setAlpha", std::to_string(alpha));
    }
    bool isHidden() const override { return hidden_; }
    void setHidden(bool hidden) override {
        hidden_ = hidden;
        record("setHidden", hidden ? "true" : "false");
    }
    std::vector<View*> subviews() const override { return subviews_; }
    View* superview() const override { return superview_; }
    void addSubview(View& view) override {
        FakeViewNode* node = of(&view);
        if (node == nullptr) {
            return;
        }
        if (FakeViewNode* parent = of(node->superview_)) {
            std::erase(parent->subviews_, &view);
        }
        subviews_.push_back(&view);
        node->superview_ = this;
        record("addSubview", node->name);
    }

    void removeFromSuperview() {
        if (FakeViewNode* parent = of(superview_)) {
            std::erase(parent->subviews_, static_cast<View*>(this));
        }
        superview_ = nullptr;
    }
};

using FakeView = FakeViewOf<View>;

class FakeLabel : public FakeViewOf<Label> {
  public:
    using FakeViewOf::FakeViewOf;
    std::optional<std::string> text() const override { return text_; }
    void setText(const std::optional<std::string>& text) override {
        text_ = text;
        ++setTextCount;
    }
    std::optional<std::string> text_;
    int setTextCount = 0;
};

class FakeButton : public FakeViewOf<Button> {
  public:
    FakeButton(std::string name, int tag, Rect frame = {}) : FakeViewOf(std::move(name), frame), tag_(tag) {}
    int tag() const override { return tag_; }
    void setTitle(const std::optional<std::string>& title) override { title_ = title; }
    int tag_;
    std::optional<std::string> title_;
};

// Sizes itself like the real badge: 25 by 25 for one character, 8 points wider for each further one.
class FakeBadgeView : public FakeViewOf<BadgeView> {
  public:
    explicit FakeBadgeView(const std::string& text) : FakeViewOf("badge") { setText(text); }
    std::string text() const override { return text_; }
    void setText(const std::string& text) override {
        text_ = text;
        frame_.width = 25 + 8.0 * (text.empty() ? 0 : static_cast<double>(text.size()) - 1);
        frame_.height = 25;
        ++setTextCount;
    }
    std::string text_;
    int setTextCount = 0;
};

// Records loads and scripts; the test delivers the load reports and the script results.
class FakeWebView : public FakeViewOf<WebView> {
  public:
    using FakeViewOf::FakeViewOf;
    struct Script {
        std::string source;
        ScriptCompletion completion;
        bool answered = false;
    };

    void setDelegate(WebViewDelegate* delegate) override { delegate_ = delegate; }
    void loadRequest(const std::string& url) override {
        loads.push_back(url);
        record("loadRequest", url);
    }
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override {
        scripts.push_back(Script{script, std::move(completion)});
    }

    void startLoad();
    void finishLoad();
    void failLoad(const std::string& description);
    // Answers the oldest unanswered script; false when none waits.
    bool answerScript(const std::optional<std::string>& result);
    std::size_t unansweredScripts() const;

    WebViewDelegate* delegate_ = nullptr;
    std::vector<std::string> loads;
    std::vector<Script> scripts;
};

}  // namespace zelk::testing
