/*
 * Keeps a plug-in's control values, saves and restores them as a chunk, and guards the render
 * call. Edits and restored chunks both go through SetControlValue, so updateControlInAlgorithm
 * hears of each change by one path. The controls, the touched control and the bypass share one
 * numbering from 1, with 0 for none; chunk positions count from 0. A host asks GetChunkSize first,
 * allocates that much, then calls HostGetChunk, which lets the virtual GetChunk write the data
 * before the header is completed.
 */
#include "platform/rtas/qvxRtasProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/rtas/qvxRtasGroup.h"

namespace {

// Shifting instead of copying memory gives the same bytes on any machine: 1 becomes 01 00 00 00.
void putLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t getLE32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // overflow into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

// ---------------------------------------------------------------- on/off control

CPluginControl_OnOff::CPluginControl_OnOff(OSType id, const char* names, bool defaultOn, bool automatable)
    : m_id(id), m_names(names ? names : ""), m_default(defaultOn ? 1 : 0), m_automatable(automatable)
{
    // The base class starts at 0, so a control that defaults to on needs this to begin at 1.
    SetValue(m_default);
}

int32_t CPluginControl_OnOff::ConvertStringToValue(const char* text) const
{
    if (!text)
        return 0;
    // Only these two spellings or a leading number above 0 mean on: "2" gives 1, while "ON", "off"
    // and "-1" give 0.
    return (std::strcmp(text, "on") == 0 || std::strcmp(text, "On") == 0 || std::atoi(text) > 0) ? 1 : 0;
}

void CPluginControl_OnOff::GetNameOfLength(char* name, int32_t length) const
{
    if (!name)
        return;
    // A negative length becomes 0, which still writes the terminator, so name needs at least one
    // byte.
    length = std::clamp(length, int32_t(0), int32_t(63));
    std::string best;
    size_t at = 0;
    // With "Master Bypass\nBypass\nByp" and length 8, the 13-character line is passed over and
    // "Bypass" beats "Byp". The last line ends at size(), which moves at to size() + 1 and stops
    // the loop.
    while (at <= m_names.size()) {
        const size_t end = std::min(m_names.find('\n', at), m_names.size());
        const std::string candidate = m_names.substr(at, end - at);
        if (int32_t(candidate.size()) <= length && candidate.size() > best.size())
            best = candidate;
        at = end + 1;
    }
    // When no line fits, the first one is cut: length 2 gives "Ma" in the same example.
    if (best.empty())
        best = m_names.substr(0, std::min(m_names.find('\n'), size_t(length)));
    std::memcpy(name, best.data(), best.size());
    name[best.size()] = '\0';
}

void CPluginControl_OnOff::GetValueString(char* text, int32_t size, int32_t value) const
{
    if (text && size > 0)
        std::snprintf(text, size_t(size), "%s", value > 0 ? "on" : "off");
}

// ---------------------------------------------------------------- process

CProcess::~CProcess()
{
    for (CPluginControl* c : m_controls)
        delete c;
}

CPluginControl* CProcess::GetControl(int32_t index) const
{
    // Index 0 and anything past the end give null, which callers turn into kRtasErrBadControl.
    return index >= 1 && index <= int32_t(m_controls.size()) ? m_controls[size_t(index - 1)] : nullptr;
}

int32_t CProcess::AddControl(CPluginControl* control)
{
    // 0 is no valid index, so it tells the caller that nothing was added.
    if (!control)
        return 0;
    m_controls.push_back(control);
    return int32_t(m_controls.size());
}

ComponentResult CProcess::SetControlValue(int32_t index, int32_t value)
{
    CPluginControl* c = GetControl(index);
    if (!c)
        return kRtasErrBadControl;
    // Setting the present value again succeeds without a callback, so the algorithm is not updated
    // for nothing.
    if (c->GetValue() == value)
        return noErr;
    // The value is stored before the callback, so an override that reads the control sees the new
    // one.
    c->SetValue(value);
    updateControlInAlgorithm(index);
    return noErr;
}

ComponentResult CProcess::GetControlValue(int32_t index, int32_t* value)
{
    CPluginControl* c = GetControl(index);
    if (!c || !value)
        return kRtasErrBadControl;
    *value = c->GetValue();
    return noErr;
}

ComponentResult CProcess::GetControlDefaultValue(int32_t index, int32_t* value)
{
    CPluginControl* c = GetControl(index);
    if (!c || !value)
        return kRtasErrBadControl;
    *value = c->GetDefaultValue();
    return noErr;
}

ComponentResult CProcess::ProcessTouchControl(int32_t index)
{
    if (!GetControl(index))
        return kRtasErrBadControl;
    // One touch is remembered at a time; a second touch replaces the first.
    m_touched = index;
    return noErr;
}

ComponentResult CProcess::ProcessReleaseControl(int32_t index)
{
    if (!GetControl(index))
        return kRtasErrBadControl;
    // Releasing control 2 while 5 is touched leaves 5 touched.
    if (m_touched == index)
        m_touched = 0;
    return noErr;
}

void CProcess::SetControlHighlight(int32_t index, int32_t isHighlighted, int32_t)
{
    m_highlighted = isHighlighted ? index : 0;
}

int32_t CProcess::setControlHighlight(int32_t index, int16_t isHighlighted, int16_t color)
{
    // Forwards to the virtual SetControlHighlight, so overriding that one covers both entries.
    SetControlHighlight(index, isHighlighted, color);
    return 0;
}

int32_t CProcess::controlAtPoint(int32_t, int32_t* index)
{
    if (index)
        *index = 0;
    return 0;
}

void CProcess::GetViewRect(Rect* rect)
{
    if (rect)
        *rect = Rect{0, 0, 0, 0};
}

// ---------------------------------------------------------------- chunks

void CProcess::AddChunk(OSType id, const char* name, int32_t third)
{
    // The first chunk of another id brings the controls chunk in ahead of it, so that one call
    // leaves two entries, controls at position 0.
    if (m_chunks.empty() && id != kRtasControlsChunkID)
        m_chunks.push_back({kRtasControlsChunkID, kRtasControlsChunkName, kRtasControlsChunkThird});
    // An id that is already known is left alone and keeps its first name.
    if (!findChunk(id))
        m_chunks.push_back({id, name ? name : "", third});
}

OSType CProcess::GetChunkID(int32_t i) const
{
    return i >= 0 && i < int32_t(m_chunks.size()) ? m_chunks[size_t(i)].id : 0;
}

const CProcess::ChunkEntry* CProcess::findChunk(OSType id) const
{
    // The pointer returned leads into the vector, so it must not be kept across an AddChunk, which
    // may move the entries.
    for (const ChunkEntry& c : m_chunks)
        if (c.id == id)
            return &c;
    // The controls chunk exists for every process, registered or not.
    static const ChunkEntry controls{kRtasControlsChunkID, kRtasControlsChunkName, kRtasControlsChunkThird};
    return id == kRtasControlsChunkID ? &controls : nullptr;
}

void CProcess::fillHeader(const ChunkEntry& entry, SFicPlugInChunk* chunk, int32_t size) const
{
    chunk->fSize = size;
    chunk->fVersion = 1;
    // A process without a type, or a type without a group, gets zeros for the ids it can't look
    // up.
    const CEffectGroup* group = m_pType ? m_pType->group() : nullptr;
    chunk->fManufacturerID = group ? group->manufacturerID() : 0;
    chunk->fProductID = m_pType ? m_pType->productID() : 0;
    chunk->fTypeID = m_pType ? m_pType->typeID() : 0;
    chunk->fChunkID = entry.id;
    // strncpy writes no terminator when the name fills its 31 characters; the cleared last byte
    // ends it.
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    std::strncpy(chunk->fName, entry.name.c_str(), sizeof chunk->fName - 1);
}

// Controls chunk data: per control its id and value, little-endian words.
ComponentResult CProcess::GetChunkSize(OSType id, int32_t* size)
{
    if (!size)
        return kRtasErrUnknownChunk;
    // Other ids, even registered ones, are left to an override. Three controls give 56 + 8 * 3 =
    // 80 bytes.
    if (id != kRtasControlsChunkID)
        return kRtasErrUnknownChunk;
    *size = SFicPlugInChunk::kHeaderSize + 8 * GetNumControls();
    return noErr;
}

ComponentResult CProcess::GetChunk(OSType id, SFicPlugInChunk* chunk)
{
    const ChunkEntry* entry = findChunk(id);
    if (!chunk || !entry || id != kRtasControlsChunkID)
        return kRtasErrUnknownChunk;
    const int32_t n = GetNumControls();
    // The buffer's capacity is not passed in, so the caller must have allocated this size, with no
    // control added since.
    fillHeader(*entry, chunk, SFicPlugInChunk::kHeaderSize + 8 * n);
    uint8_t* p = chunk->fData();
    for (int32_t i = 1; i <= n; ++i, p += 8) {
        putLE32(p, GetControl(i)->GetID());
        // A negative value keeps its bit pattern through the cast, and SetChunk casts it back.
        putLE32(p + 4, uint32_t(GetControl(i)->GetValue()));
    }
    return noErr;
}

ComponentResult CProcess::SetChunk(OSType id, SFicPlugInChunk* chunk, int32_t length)
{
    if (!chunk || id != kRtasControlsChunkID)
        return kRtasErrUnknownChunk;
    // The length test comes first, so fSize is read only when a whole header was handed over. With
    // length 100, an fSize of 80 passes and gives 3 pairs, the rest being ignored; 84 is refused
    // because 28 is no multiple of 8.
    if (length < SFicPlugInChunk::kHeaderSize || chunk->fSize < SFicPlugInChunk::kHeaderSize ||
        chunk->fSize > length || (chunk->fSize - SFicPlugInChunk::kHeaderSize) % 8 != 0)
        return kRtasErrBadChunk;
    const int32_t n = (chunk->fSize - SFicPlugInChunk::kHeaderSize) / 8;
    const uint8_t* p = chunk->fData();
    // Pairs are matched by control id, not position, so a chunk saved with another control order
    // still loads. Unknown ids are skipped, and controls the chunk doesn't name keep their values.
    for (int32_t k = 0; k < n; ++k, p += 8) {
        const OSType cid = getLE32(p);
        for (int32_t i = 1; i <= GetNumControls(); ++i)
            if (GetControl(i)->GetID() == cid)
                SetControlValue(i, int32_t(getLE32(p + 4)));
    }
    return noErr;
}

ComponentResult CProcess::HostGetChunk(OSType id, SFicPlugInChunk* chunk)
{
    const ComponentResult r = GetChunk(id, chunk);
    const ChunkEntry* entry = findChunk(id);
    // The size written by GetChunk is passed back in, so an override decides the length while the
    // ids and name come from the registry.
    if (r == noErr && chunk && entry)
        fillHeader(*entry, chunk, chunk->fSize);
    return r;
}

// ---------------------------------------------------------------- effect processes

bool CEffectProcess::IsBypassed() const
{
    // Index 0 skips the lookup, and an index with no control behind it also reads as not bypassed.
    const CPluginControl* c = m_bypassIndex ? GetControl(m_bypassIndex) : nullptr;
    return c && c->GetValue() > 0;
}

void CEffectProcessRTAS::RenderAudio(float** inputs, float** outputs, int32_t frames)
{
    // renderBlock can count on both arrays being present and at least one frame; otherwise the
    // outputs are left untouched.
    if (!inputs || !outputs || frames <= 0)
        return;
    renderBlock(inputs, outputs, frames);
}
