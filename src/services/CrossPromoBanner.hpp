#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/app/Http.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "services/CrossPromoList.hpp"

namespace th {

// Whether a banner limited to one display per run has claimed it.
struct CrossPromoData {
    static bool isCrossShowed;
};

// A banner for one of the maker's other games, under its own canvas (switched
// off in the scene). Showing it downloads the promotion list, drops this game,
// draws one entry, downloads and checks its picture, then switches the canvas
// on; a tap opens that game's store page. Anything wrong on the way (no
// network, a bad list, a picture that is not one) leaves it hidden, quietly.
class CrossPromoBanner : public MonoBehaviour {
    TH_COMPONENT(CrossPromoBanner, MonoBehaviour)
    bool showOnStart = true;
    bool onceShow = true;
    float delay = 0;  // seconds before the download; not above 0 means 0.15 s
    bool removeThisApp = true;
    // The list's address: {0} the maker segment, {1} the platform. Empty: the deployment setting.
    std::string bannerServerURL;
    Ref<Image> uiBannerImg;
    float connectTimeout = 5;  // seconds
    float timeout = 10;        // seconds for each download
    int maxPictureSize = 2048;  // pixels, width and height
    // Run time.
    std::string bannerAppURL;        // the drawn game's store link, once shown
    std::vector<CrossGame> tempBase;  // the parsed list

    static constexpr size_t kMaxListBytes = 64 * 1024;
    static constexpr size_t kMaxPictureBytes = 2 * 1024 * 1024;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("showOnStart", showOnStart);
        v.field("onceShow", onceShow);
        v.field("delay", delay);
        v.field("removeThisApp", removeThisApp);
        v.field("bannerServerURL", bannerServerURL);
        v.field("uiBannerImg", uiBannerImg);
        v.field("connectTimeout", connectTimeout);
        v.field("timeout", timeout);
        v.field("maxPictureSize", maxPictureSize);
        v.field("bannerAppURL", bannerAppURL);
        v.field("tempBase", tempBase);
        v.method("Show", &CrossPromoBanner::Show);
        v.method("BtnBanner", &CrossPromoBanner::BtnBanner);
        v.method("Close", &CrossPromoBanner::Close);
    }

    void Start() override;
    void OnDisable() override;

    void Show();
    // The banner's button: opens the drawn game's store page and hides the banner.
    void BtnBanner();
    // The banner's close button.
    void Close();
    Canvas* CanvasBanner() const { return GetComponentInParent<Canvas>(); }
    bool isShowing() const;
    void Init(const std::string& text);
    void RemoveThis();
    static std::string GetCompanyName();
    // "market://details?id=..." (the deployment setting) for a game of the list.
    static std::string StoreLink(const CrossGame& game);

private:
    Coroutine ShowBanner();
    Coroutine Fetch(const std::string& url, size_t maxBytes);
    std::shared_ptr<Download> download_;
};

}  // namespace th
