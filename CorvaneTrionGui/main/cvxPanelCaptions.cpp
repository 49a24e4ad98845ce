#include "CorvaneTrionGui/main/cvxPanelCaptions.h"

#include "CorvaneTrion/params/CvxIdAliases.h"
#include "CorvaneTrionGui/main/cvxModuleFaceTable.h"
#include "base/core/qvxAppPaths.h"
#include "gui/rack/qvxMapCaptions.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace {

// The painted words: bold 8 point, about 6 pixels a letter and 11 high.
constexpr int kLetterWidth = 6;
constexpr int kLabelHeight = 11;
// A caption stands this close under or over its control ...
constexpr int kCaptionGap = 20;
// ... and a group's caption this close under the control's own.
constexpr int kGroupGap = 12;

struct Words {
    wxString text;
    wxRect rect;
};

std::vector<Words> wordsOnFace(const CvxPanelLayout& layout)
{
    std::vector<Words> words;
    if (const CvxFaceLayout* face = cvxFindFaceLayout(layout.face.utf8_string()))
        for (const CvxFaceLabel& l : face->labels) {
            const wxString text = wxString::FromUTF8(l.text);
            const int width = kLetterWidth * int(text.length());
            words.push_back({text, wxRect(l.x - width / 2, l.y, width, kLabelHeight)});
        }
    for (const CvxPanelText& t : layout.texts)
        words.push_back({t.text, t.rect});
    return words;
}

int centreX(const wxRect& r)
{
    return r.x + r.width / 2;
}

// How far words stand from a control they are centred on, under it or over
// it; none when they stand aside or too far. Under wins a tie: the faces put
// their captions there.
std::optional<int> distance(const wxRect& control, const Words& w)
{
    const int reach = std::max(control.width / 2, 12);
    if (std::abs(centreX(w.rect) - centreX(control)) > reach)
        return std::nullopt;
    std::optional<int> best;
    const int under = w.rect.y - control.GetBottom();
    const int over = control.y - w.rect.GetBottom();
    for (int gap : {under, over + 1})
        if (gap >= -6 && gap <= kCaptionGap && (!best || std::abs(gap) < *best))
            best = std::abs(gap);
    return best;
}

// Each control's caption: the nearest words first, and words that caption
// one control caption no other (a switch under a knob's caption has none
// of its own then, rather than the knob's).
std::vector<const Words*> captionsOf(const std::vector<CvxPanelControl>& controls, const std::vector<Words>& words)
{
    struct Pair {
        int gap;
        size_t control, word;
    };
    std::vector<Pair> pairs;
    for (size_t c = 0; c < controls.size(); ++c)
        for (size_t w = 0; w < words.size(); ++w)
            if (const std::optional<int> gap = distance(controls[c].rect, words[w]))
                pairs.push_back({*gap, c, w});
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.gap < b.gap; });
    std::vector<const Words*> caption(controls.size(), nullptr);
    std::vector<bool> taken(words.size(), false);
    for (const Pair& p : pairs)
        if (!caption[p.control] && !taken[p.word]) {
            caption[p.control] = &words[p.word];
            taken[p.word] = true;
        }
    return caption;
}

// The words a control carries itself, standing where it does: a button's
// picture's word, or the label a lever or knob prints by itself.
std::vector<Words> wordsOnControls(const std::vector<CvxPanelControl>& controls)
{
    std::vector<Words> words;
    for (const CvxPanelControl& c : controls)
        if (const CvxButtonFace* face = cvxFindButtonFace(c.buttonType))
            words.push_back({wxString::FromUTF8(face->text), c.rect});
        else if (!c.label.empty())
            words.push_back({c.label, c.rect});
    return words;
}

bool carriesWords(const CvxPanelControl& c)
{
    return cvxFindButtonFace(c.buttonType) || !c.label.empty();
}

// The group's words under a caption, reaching over [left, right]; words
// that caption a control of their own name no group.
const Words* groupUnder(const Words& caption, int left, int right, const std::vector<Words>& words,
                        const std::set<const Words*>& captions)
{
    for (const Words& w : words) {
        const int gap = w.rect.y - caption.rect.GetBottom();
        if (!captions.count(&w) && gap >= -2 && gap <= kGroupGap && w.rect.x <= right && w.rect.GetRight() >= left)
            return &w;
    }
    return nullptr;
}

// The generic amplifiers' and preamps' panels send the "Amp ..." and
// "Preamp ..." rows; the map holds the rows they stand for.
int32_t baseId(const std::string& kind, int32_t id)
{
    if (kind.rfind("amp_", 0) == 0)
        return cvxBaseId(id, CvxAliasFamily::kAmps);
    if (kind.rfind("pre_", 0) == 0)
        return cvxBaseId(id, CvxAliasFamily::kPreamps);
    return id;
}

}  // namespace

std::map<int32_t, wxString> cvxCaptionsOf(const CvxPanelLayout& layout)
{
    const std::vector<Words> words = wordsOnFace(layout);
    std::vector<const Words*> caption = captionsOf(layout.controls, words);
    const std::vector<Words> onControls = wordsOnControls(layout.controls);
    // A lever's or knob's own label names it before any word near it; a
    // button's picture's word only where the face prints none.
    for (size_t c = 0, b = 0; c < layout.controls.size(); ++c)
        if (carriesWords(layout.controls[c])) {
            if (!caption[c] || !layout.controls[c].label.empty())
                caption[c] = &onControls[b];
            ++b;
        }
    const std::set<const Words*> owned(caption.begin(), caption.end());
    std::map<int32_t, std::vector<size_t>> byId;
    for (size_t c = 0; c < layout.controls.size(); ++c)
        byId[layout.controls[c].parameter].push_back(c);
    std::map<int32_t, wxString> captions;
    for (const auto& [id, controls] : byId) {
        std::vector<const Words*> own;
        int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
        for (size_t c : controls) {
            left = std::min(left, centreX(layout.controls[c].rect));
            right = std::max(right, centreX(layout.controls[c].rect));
            if (caption[c] && std::find(own.begin(), own.end(), caption[c]) == own.end())
                own.push_back(caption[c]);
        }
        if (own.empty())
            continue;
        // A control's own label stands on the control itself: words under it
        // are the next row's, not its group.
        const bool labelled = controls.size() == 1 && !layout.controls[controls.front()].label.empty();
        const Words* group = labelled ? nullptr : groupUnder(*own.front(), left, right, words, owned);
        if (own.size() == 1 && controls.size() == 1) {
            captions[id] = group ? group->text + " " + own.front()->text : own.front()->text;
            continue;
        }
        // Buttons over one id: the group's name where it prints one.
        if (group) {
            captions[id] = group->text;
            continue;
        }
        wxString joined;
        for (const Words* w : own)
            joined += (joined.empty() ? "" : " / ") + w->text;
        captions[id] = joined;
    }
    return captions;
}

wxString cvxPanelCaption(const std::string& kind, int32_t parameter)
{
    // By data folder too: another folder's skin may place its words elsewhere.
    static std::map<std::pair<std::string, std::string>, std::map<int32_t, wxString>> read;
    const std::pair<std::string, std::string> key(qvxDataFolder(), kind);
    auto found = read.find(key);
    if (found == read.end()) {
        std::map<int32_t, wxString> captions;
        for (const auto& [id, caption] : cvxCaptionsOf(cvxReadPanelLayout(kind)))
            captions[baseId(kind, id)] = caption;
        found = read.emplace(key, std::move(captions)).first;
    }
    // A knob's words name one row: the one its panel's id stands for. Its
    // alias rows, which reach the same knob, keep their stock names, so the
    // map lists each knob once.
    if (baseId(kind, parameter) != parameter)
        return wxString();
    const auto caption = found->second.find(parameter);
    return caption != found->second.end() ? caption->second : wxString();
}

void cvxInstallPanelCaptions()
{
    qvxSetCaptionFinder(&cvxPanelCaption);
}
