/*
 * Queues messages in posting order and shows them one at a time. Notices holds the shared queue,
 * and the banner in current_ takes the next message when the last one's time is up.
 */
#include "ui/Notices.hpp"

namespace th {

namespace {
std::vector<std::string>& queue() {
    static std::vector<std::string> q;
    return q;
}
}  // namespace

// Only the newest waiting message is compared: A, B, A all queue, and a text already taken can be
// posted again.
void Notices::Post(const std::string& text) {
    auto& q = queue();
    // The same news twice in a row says nothing new.
    if (q.empty() || q.back() != text) q.push_back(text);
}

bool Notices::Next(std::string& text) {
    auto& q = queue();
    if (q.empty()) return false;
    text = q.front();
    q.erase(q.begin());
    return true;
}

const std::vector<std::string>& Notices::waiting() { return queue(); }
void Notices::Clear() { queue().clear(); }

Ref<NoticeBanner> NoticeBanner::current_;

void NoticeBanner::Awake() {
    if (!current_) current_ = this;
}

void NoticeBanner::Update() {
    GameObject* b = box.get();
    // Tested before Next, so a banner that can't show a message leaves it queued.
    if (!b || current_.get() != this) return;
    if (left_ > 0) {
        left_ -= Time::unscaledDeltaTime();
        if (left_ > 0) return;
        b->SetActive(false);
    }
    std::string text;
    if (!Notices::Next(text)) return;
    if (Text* l = label.get()) l->text = text;
    b->SetActive(true);
    left_ = showTime;
}

TH_REGISTER(NoticeBanner)

}  // namespace th
