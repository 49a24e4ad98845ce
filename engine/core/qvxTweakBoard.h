// The tweak dialog's board as a module sees it: a column counter and a list of
// entries, each naming the page it opens and the record that page edits in
// place. Modules append to it from fillTweakDialog; the dialog derives from it,
// loads each entry's picture from the skins folder and lays the board out.
// Without wx, so modules and their tests build headless.
//
// The builders neither copy nor check what they are given: an entry keeps the
// pointers (records live in the module's state record, components in the
// module), and a null record only matters to the page that would open it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct qvxcTubeParams;
struct qvxcTonestackParams;
struct qvxcGenfilterSettings;
struct qvxcPowerSupplyParams;
struct qvxcTransformerParams;
struct qvxcSignalIOParams;
struct cabinetBoxParams;
struct mikingParams;
class Xi_qvxcSignalIO;
template <typename T, int Q>
class Xi_qvxcTube;
template <typename T, int Q>
class Xi_qvxcPowerSupply;
template <typename T, int Q>
class qvxcGenfilter;

// The page an entry opens, in the dialog's own numbering.
enum qvxTweakKind : int32_t {
    QVX_TWEAK_GENFILTER_FLOAT = 1,
    QVX_TWEAK_FREQUENCY_RESPONSE = 3,
    QVX_TWEAK_THD_ANALYSIS = 7,
    QVX_TWEAK_OSCILLOSCOPE = 9,
    QVX_TWEAK_CABINET_BOX = 10,
    QVX_TWEAK_IMAGE = 11,
    QVX_TWEAK_SPEAKERS = 12,
    QVX_TWEAK_MICROPHONE = 13,
    QVX_TWEAK_POWER_SUPPLY = 14,
    QVX_TWEAK_TUBE_STAGE = 15,
    QVX_TWEAK_TONESTACK = 16,
    QVX_TWEAK_IMPULSE_RESPONSE = 17,
    QVX_TWEAK_OUTPUT_TRANSFORMER = 18,
    QVX_TWEAK_FEEDBACK_LOOP = 19,
    QVX_TWEAK_DB_FLOAT = 20,
    QVX_TWEAK_GENFILTER_DOUBLE = 22,
    QVX_TWEAK_DB_DOUBLE = 23,
    QVX_TWEAK_SIGNAL_IO = 24,
    QVX_TWEAK_TRANSIENT = 25,
};

struct qvxTweakEntry {
    int32_t kind = 0;               // qvxTweakKind
    std::string label;              // empty when none was given
    std::string picture;            // file name in the skins folder
    int32_t column = -1;            // board column; -1 for the top row
    bool topRow = false;            // placed left to right along the top
    int32_t x = -1, y = -1;         // given position; -1, -1 lets the column layout place it
    void* pData = nullptr;          // the record the page edits in place
    void* pData2 = nullptr;         // a second record or array, where the kind has one
    void* pComponent = nullptr;     // the live component(s) the page reads, not owned
    int32_t count = 0;              // components behind pComponent
    int32_t flags = 0;              // passed through to the page
    bool doubleComponent = false;   // pComponent belongs to the 64-bit engine (tube stages)
};

class qvxTweakBoard {
public:
    virtual ~qvxTweakBoard() = default;

    // Measurement pages along the top row; the dialog adds these itself.
    void addFrequencyResponse() { append(topRow(QVX_TWEAK_FREQUENCY_RESPONSE, "", "tweak_frequency_response.png")); }
    void addThdAnalysis() { append(topRow(QVX_TWEAK_THD_ANALYSIS, "", "tweak_thd_analysis.png")); }
    void addOscilloscope() { append(topRow(QVX_TWEAK_OSCILLOSCOPE, "", "tweak_oscilloscope.png")); }
    void addTransient() { append(topRow(QVX_TWEAK_TRANSIENT, "", "tweak_transient.png")); }
    void addImpulseResponse() { append(topRow(QVX_TWEAK_IMPULSE_RESPONSE, "", "tweak_ir.png")); }

    // A passive picture; x = y = -1 puts it in the current column.
    void addImage(const char* picture, const char* label, int32_t x, int32_t y)
    {
        qvxTweakEntry e = inColumn(QVX_TWEAK_IMAGE, label, picture ? picture : "");
        e.x = x;
        e.y = y;
        append(e);
    }

    // The sixteenth word of the tube record is 0 for triodes and 2 for
    // pentodes once the tube type was loaded: the picture follows it.
    template <typename T, int Q>
    void addTubeStage(qvxcTubeParams* record, const char* label, Xi_qvxcTube<T, Q>* stage, int32_t, int32_t flags)
    {
        int32_t word15 = 0;
        if (record)
            std::memcpy(&word15, reinterpret_cast<const uint8_t*>(record) + 15 * 4, 4);
        qvxTweakEntry e = inColumn(QVX_TWEAK_TUBE_STAGE, label, word15 ? "tweak_pentode.png" : "tweak_tube_v2.png");
        e.pData = record;
        e.pComponent = stage;
        e.doubleComponent = sizeof(T) == sizeof(double);
        e.count = 1;
        e.flags = flags;
        append(e);
    }

    void addTonestack(qvxcTonestackParams* record, const char* label, int32_t flags, int32_t x, int32_t y)
    {
        qvxTweakEntry e = inColumn(QVX_TWEAK_TONESTACK, label, "tweak_tonestack.png");
        e.pData = record;
        e.flags = flags;
        e.x = x;
        e.y = y;
        append(e);
    }

    void addGenfilter(qvxcGenfilterSettings* settings, qvxcGenfilter<float, 0>* filters, int32_t count,
                      const char* label, int32_t flags)
    {
        append(genfilter(QVX_TWEAK_GENFILTER_FLOAT, settings, filters, count, label, flags));
    }
    void addGenfilter(qvxcGenfilterSettings* settings, qvxcGenfilter<double, 1>* filters, int32_t count,
                      const char* label, int32_t flags)
    {
        append(genfilter(QVX_TWEAK_GENFILTER_DOUBLE, settings, filters, count, label, flags));
    }

    template <typename T, int Q>
    void addPowerSupply(qvxcPowerSupplyParams* record, Xi_qvxcPowerSupply<T, Q>* supply)
    {
        qvxTweakEntry e = topRow(QVX_TWEAK_POWER_SUPPLY, "Power supply", "tweak_rectifier.png");
        e.pData = record;
        e.pComponent = supply;
        e.count = 1;
        append(e);
    }

    void addOutputTransformer(qvxcTransformerParams* record)
    {
        qvxTweakEntry e = topRow(QVX_TWEAK_OUTPUT_TRANSFORMER, "Output transformer", "tweak_transformer.png");
        e.pData = record;
        append(e);
    }

    // feedback: the signed amount in the state record; the page stores a
    // negative value for an inverted loop.
    void addFeedbackLoop(float* feedback)
    {
        qvxTweakEntry e = topRow(QVX_TWEAK_FEEDBACK_LOOP, "Feedback loop (NFB)", "tweak_nfb.png");
        e.pData = feedback;
        append(e);
    }

    void addDB(float* levelDb, float* gains, float* inverseGains, int32_t count, const char* label)
    {
        append(level(QVX_TWEAK_DB_FLOAT, levelDb, gains, inverseGains, count, label));
    }
    void addDB(float* levelDb, double* gains, double* inverseGains, int32_t count, const char* label)
    {
        append(level(QVX_TWEAK_DB_DOUBLE, levelDb, gains, inverseGains, count, label));
    }

    // Drawn in the top row, but it keeps the current column as well.
    void addSignalIO(qvxcSignalIOParams* record, Xi_qvxcSignalIO* io)
    {
        qvxTweakEntry e = topRow(QVX_TWEAK_SIGNAL_IO, "Signal input / output", "tweak_signalio.png");
        e.column = m_column;
        e.pData = record;
        e.pComponent = io;
        e.count = 1;
        append(e);
    }

    // The cabinet's inside, its speakers and the microphone in front of it.
    // The speakers' picture shows the count, the microphone's the model.
    void addCabinetBox(cabinetBoxParams* record, const char* label, int32_t flags, int32_t x, int32_t y)
    {
        qvxTweakEntry e = inColumn(QVX_TWEAK_CABINET_BOX, label, "tweak_cabinet_box.png");
        e.pData = record;
        e.flags = flags;
        e.x = x;
        e.y = y;
        append(e);
    }
    void addSpeakers(cabinetBoxParams* cabinet, int32_t* speakerType, const char* label, int32_t flags, int32_t x,
                     int32_t y)
    {
        qvxTweakEntry e = inColumn(QVX_TWEAK_SPEAKERS, label, speakersPicture(cabinet).c_str());
        e.pData = cabinet;
        e.pData2 = speakerType;
        e.flags = flags;
        e.x = x;
        e.y = y;
        append(e);
    }
    void addMicrophone(mikingParams* record, int32_t flags, int32_t x, int32_t y)
    {
        qvxTweakEntry e = inColumn(QVX_TWEAK_MICROPHONE, "Microphone", microphonePicture(record).c_str());
        e.pData = record;
        e.flags = flags;
        e.x = x;
        e.y = y;
        append(e);
    }
    // Words 3 of the cabinet record and 3, 4 of the microphone record.
    static std::string speakersPicture(const void* cabinet)
    {
        return "tweak_speakers_" + std::to_string(word(cabinet, 3)) + ".png";
    }
    static std::string microphonePicture(const void* microphone)
    {
        if (!microphone || word(microphone, 3) == 0)
            return "tweak_mike_none.png";
        return "tweak_mike_" + std::to_string(word(microphone, 4)) + ".png";
    }

    // A page opened from a module's panel gets the entry its board entry
    // would have: what the module's fill hooks write.
    static void pageEntry(qvxTweakEntry* e, qvxcGenfilterSettings* settings, qvxcGenfilter<float, 0>* filters,
                          int32_t count, int32_t flags)
    {
        *e = qvxTweakEntry();
        e->kind = QVX_TWEAK_GENFILTER_FLOAT;
        e->pData = settings;
        e->pComponent = filters;
        e->count = count;
        e->flags = flags;
    }
    static void pageEntry(qvxTweakEntry* e, qvxcGenfilterSettings* settings, qvxcGenfilter<double, 1>* filters,
                          int32_t count, int32_t flags)
    {
        pageEntry(e, settings, static_cast<qvxcGenfilter<float, 0>*>(nullptr), count, flags);
        e->kind = QVX_TWEAK_GENFILTER_DOUBLE;
        e->pComponent = filters;
    }
    static void pageEntry(qvxTweakEntry* e, int32_t kind, void* record, void* record2 = nullptr,
                          void* component = nullptr)
    {
        *e = qvxTweakEntry();
        e->kind = kind;
        e->pData = record;
        e->pData2 = record2;
        e->pComponent = component;
        e->count = component ? 1 : 0;
    }
    // A tube stage's entry also says which engine the stage belongs to.
    template <typename T, int Q>
    static void pageEntry(qvxTweakEntry* e, int32_t kind, void* record, void* record2, Xi_qvxcTube<T, Q>* stage)
    {
        pageEntry(e, kind, record, record2, static_cast<void*>(stage));
        e->doubleComponent = sizeof(T) == sizeof(double);
    }

    int32_t m_column = 0;                 // column of the entries appended next; modules advance it
    std::vector<qvxTweakEntry> m_entries; // in the order appended

protected:
    // The dialog's hook: called once per new entry, after it was appended.
    virtual void onEntryAdded(qvxTweakEntry&) {}

private:
    static int32_t word(const void* record, int index)
    {
        int32_t w = 0;
        if (record)
            std::memcpy(&w, static_cast<const uint8_t*>(record) + 4 * index, 4);
        return w;
    }
    void append(const qvxTweakEntry& e)
    {
        m_entries.push_back(e);
        onEntryAdded(m_entries.back());
    }
    qvxTweakEntry inColumn(int32_t kind, const char* label, const char* picture) const
    {
        qvxTweakEntry e;
        e.kind = kind;
        e.label = label ? label : "";
        e.picture = picture;
        e.column = m_column;
        return e;
    }
    static qvxTweakEntry topRow(int32_t kind, const char* label, const char* picture)
    {
        qvxTweakEntry e;
        e.kind = kind;
        e.label = label;
        e.picture = picture;
        e.topRow = true;
        e.y = 40;
        return e;
    }
    qvxTweakEntry genfilter(int32_t kind, qvxcGenfilterSettings* settings, void* filters, int32_t count,
                            const char* label, int32_t flags) const
    {
        qvxTweakEntry e = inColumn(kind, label, "tweak_genfilter.png");
        e.pData = settings;
        e.pComponent = filters;
        e.count = count;
        e.flags = flags;
        return e;
    }
    qvxTweakEntry level(int32_t kind, float* levelDb, void* gains, void* inverseGains, int32_t count,
                        const char* label) const
    {
        qvxTweakEntry e = inColumn(kind, label, "tweak_db.png");
        e.pData = levelDb;
        e.pComponent = gains;
        e.pData2 = inverseGains;
        e.count = count;
        return e;
    }
};
