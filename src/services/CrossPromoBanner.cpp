/*
 * Runs the promotion as one coroutine: wait, fetch the list, pick a random entry, fetch its
 * picture, show it. Both downloads pass through download_, which Fetch() fills and ShowBanner()
 * moves out when the wait ends. Resetting that member ends the wait early, and the null pointer
 * found afterwards stops the sequence. The canvas is switched on only in the last steps, so each
 * earlier exit leaves it as it was.
 */
#include "services/CrossPromoBanner.hpp"

#include <cctype>

#include "engine/ui/Sprite.hpp"
#include "services/ServiceSettings.hpp"

namespace th {

TH_REGISTER(CrossPromoBanner)

bool CrossPromoData::isCrossShowed = false;

void CrossPromoBanner::Start() {
    // With two onceShow banners, the first claims the run and may show, the second may not. A
    // banner without onceShow is allowed either way and claims nothing.
    bool allowed = true;
    if (CrossPromoData::isCrossShowed)
        allowed = !onceShow;
    else if (onceShow)
        CrossPromoData::isCrossShowed = true;  // claimed even when this one does not show now
    if (showOnStart && allowed)
        Show();
    else
        delay = -1;
}

void CrossPromoBanner::OnDisable() { download_.reset(); }  // cancels a transfer under way

void CrossPromoBanner::Show() { StartCoroutine(ShowBanner()); }

bool CrossPromoBanner::isShowing() const {
    Canvas* c = CanvasBanner();
    return c && c->enabled();
}

void CrossPromoBanner::BtnBanner() {
    Debug::Log("OPEN " + bannerAppURL);
    if (!bannerAppURL.empty()) Application::OpenURL(bannerAppURL);
    Close();
}

void CrossPromoBanner::Close() {
    if (Canvas* c = CanvasBanner()) c->setEnabled(false);
}

// Replaces the whole list, then drops this app's entry, so tempBase may end up empty even when the
// text held a game.
void CrossPromoBanner::Init(const std::string& text) {
    tempBase = ParseCrossPromoList(text);
    RemoveThis();
}

void CrossPromoBanner::RemoveThis() {
    if (!removeThisApp) return;
    std::string self = Application::identifier();
    // The cast matters: tolower() is undefined for negative char values. Only this app's id is
    // lowered; entries are compared as written.
    for (char& c : self) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto it = tempBase.begin(); it != tempBase.end(); ++it)
        if (it->bundle == self) {
            // erase() invalidates the iterator, so the search ends here, after the first match.
            tempBase.erase(it);
            return;
        }
}

// Takes the second segment: in "com.maker.game" the dots are at 3 and 9, so 5 characters from
// index 4 give "maker". Without a second dot the rest is taken; without any dot the result is
// empty.
std::string CrossPromoBanner::GetCompanyName() {
    std::string id = Application::identifier();
    size_t first = id.find('.');
    if (first == std::string::npos) return {};
    size_t second = id.find('.', first + 1);
    return id.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::string CrossPromoBanner::StoreLink(const CrossGame& game) {
    return FormatAddress(ServiceSettings::Get().promoStoreLink, {game.bundle});
}

// The url is a reference, so the caller must keep the string alive while it awaits this.
Coroutine CrossPromoBanner::Fetch(const std::string& url, size_t maxBytes) {
    download_ = Http::Get(url, {maxBytes, connectTimeout, timeout});
    // Held weakly, so that the waiting coroutine does not itself keep a dropped download alive.
    std::weak_ptr<Download> d = download_;
    // A named awaiter, not a temporary: g++ 12 destroys a temporary with a
    // destructor twice when it is the operand of co_await.
    WaitUntil finished([d] {
        auto p = d.lock();
        return !p || p->isDone();
    });
    co_await finished;
}

Coroutine CrossPromoBanner::ShowBanner() {
    std::string platform("android");
    co_await WaitForSeconds(delay > 0 ? delay : 0.15f);

    const std::string& format = bannerServerURL.empty() ? ServiceSettings::Get().promoListAddress : bannerServerURL;
    if (format.empty()) co_return;
    std::vector<std::string> segments{GetCompanyName(), platform};
    std::string address = FormatAddress(format, segments);
    co_await Fetch(address, kMaxListBytes);
    std::shared_ptr<Download> list = std::move(download_);
    if (!list || list->status() != DownloadStatus::Done || list->data().empty()) co_return;
    Init(list->data());
    list.reset();
    if (tempBase.empty()) co_return;

    // Copied, because tempBase can be replaced while the picture is downloading.
    CrossGame game = tempBase[static_cast<size_t>(Random::Range(0, static_cast<int>(tempBase.size())))];
    co_await Fetch(game.img, kMaxPictureBytes);
    std::shared_ptr<Download> picture = std::move(download_);
    if (!picture || picture->status() != DownloadStatus::Done) co_return;
    // The picture is checked before anything shows it: a PNG or JPG of a sane size, or no banner.
    std::string why;
    const std::string& bytes = picture->data();
    std::shared_ptr<Sprite> sprite = Sprite::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                    maxPictureSize, maxPictureSize, &why);
    picture.reset();
    // Looked up only after the downloads, since either may have gone during the waits.
    Image* image = uiBannerImg.get();
    Canvas* canvas = CanvasBanner();
    if (!sprite) {
        Debug::Log("Promotion picture refused: " + why);
        co_return;
    }
    if (!image || !canvas) co_return;
    image->sprite = sprite;
    canvas->setEnabled(true);
    bannerAppURL = StoreLink(game);
}

}  // namespace th
