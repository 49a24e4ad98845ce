/*
 * Keeps the chooser's wording for the module kinds in one constant table and finds a row by its
 * kind name. Each row holds three string literals in the field order of qvxModuleText: the key,
 * the heading and the description; neighbouring literals inside a row are joined into one text, so
 * the space that ends a partial line is what separates the words. The lookup walks the table from
 * the top and hands out a pointer to the row itself, so nothing is copied or allocated. The table
 * is never written after it is built, so lookups share no changing state and need no set-up call
 * before them.
 */
#include "tools/qvxSkinGen/qvxModuleTexts.h"

namespace {

// Registry order. Say what the kind does, in the player's words, without
// the names of any maker's gear.
const qvxModuleText g_texts[] = {
    // Effects
    {"vsthost", "Plug-in host",
     "Runs one external effect plug-in as a link of the chain: the plug-in chosen in the plug-in manager, its own "
     "editor window and its program list, with input and output level."},
    {"fx_volume", "Stereo ambience",
     "Widens and colours the sound: two stereo colouring stages, an enhancer that lets the lows trail the highs by "
     "a few milliseconds, a short ambience reverb and a dry/wet mix."},
    {"fx_01", "Three-band parametric EQ",
     "Three filter bands in series, each with its own switch, filter type, frequency, gain and Q. A new module has "
     "every band off and leaves the sound unchanged."},
    {"fx_gr8", "Graphic EQ",
     "Eight-band graphic equaliser: one gain control per band; each band's frequency, width and filter type can be "
     "edited in the tweak dialog."},
    {"eq8", "Eight-band parametric EQ",
     "Eight filter bands in series, each switched on or off and set to its own filter type, frequency, gain and Q, "
     "as a first-order or a second-order section."},
    {"fx_02", "Reverb with echo",
     "A reverb with a pre-delay echo in front: comb and allpass taps build the tail, three colouring filters shape "
     "it, and it is mixed with the dry signal."},
    {"reverb_2", "Modulated reverb",
     "A reverb whose tail is gently detuned by a slow modulation, for a wide and lively room; pre-delay, colouring "
     "filters and damping shape the tail."},
    {"reverb_3", "Convolution reverb",
     "Places the sound in a real space by convolving it with a reverb impulse response chosen from a file, mixed "
     "with the dry signal."},
    {"compressor2", "RMS compressor",
     "A compressor that follows the average level: compression, threshold, attack, release and output level, with a "
     "gain-reduction meter. Both channels get the same gain."},
    {"compressor_tube", "Tube compressor",
     "A compressor built around two modelled tube stages and an output transformer; the saturation control drives "
     "the tubes, and the bass-cut switch keeps low notes from pumping the gain."},
    {"stereo_delay", "Stereo delay",
     "Delays the left and the right channel by separate times of up to 150 ms, each with its own level; the "
     "ambiance switch makes longer delays darker and softer, as if from further away."},
    // Preamps
    {"pre_tolvikHexan", "Tolvik Hexan preamp",
     "The Hexan amplifier from input to output transformer, without a cabinet: a lead channel and a rhythm channel "
     "with bright and crunch switches, the tone stack and a push-pull power stage with sag and feedback."},
    {"pre_tolvikFernhold", "Tolvik Fernhold preamp",
     "The Fernhold preamp: a clean channel with a bright switch and a lead channel with gain and volume boosts, each "
     "with its own tone stack, and a built-in spring reverb."},
    {"pre_tolvikRostan", "Tolvik Rostan preamp",
     "The Rostan preamp: a clean Normal channel and a gain channel chosen by a switch, a built-in spring reverb, a "
     "recovery triode and the tone stack."},
    {"pre_tolvikJorx", "Tolvik Jorx preamp",
     "The three-channel Jorx amplifier, Clean, Crunch and Ultra, with a tone stack per channel, a noise gate in the "
     "high-gain path and a push-pull power stage with presence and resonance."},
    {"pre_01", "Preamp 01",
     "Three triodes with shaping filters before and after them, a gain control with a bright capacitor and a "
     "three-band tone stack."},
    {"pre_02", "Preamp 02",
     "Splits after the input triode into a clean path of two triodes and a drive path through diode clipping; two "
     "gain controls blend them before the tone stack."},
    {"pre_03", "Preamp 03",
     "Two input channels that play at once, the second with a built-in tremolo; their sum drives a third triode and "
     "the tone stack."},
    {"pre_04", "Preamp 04",
     "Two triode stages with the tone stack between them and a gain control with a bright capacitor in front of the "
     "second stage."},
    {"pre_05", "Preamp 05",
     "Two triode stages with the tone stack between them and a bright switch on the gain control of the second "
     "stage."},
    {"pre_06", "Preamp 06",
     "Three triodes in a row with a soft diode clipper between the second and the third; the clipper's headroom and "
     "feedback are set in the tweak dialog."},
    {"pre_07", "Preamp 07",
     "Four triode stages with a gain control after the first, voicing filters between the stages and the tone stack "
     "after the last."},
    {"pre_08", "Preamp 08",
     "Four triode stages with voicing filters between them, the tone stack after the last and a presence control "
     "behind it."},
    // Power amps
    {"power_tolvikHexan", "Tolvik Hexan power amp",
     "The Hexan power section: a long-tailed-pair phase inverter, push-pull pentodes on a sagging supply and the "
     "output transformer, with presence and resonance in the feedback loop."},
    {"power_tolvikFernhold", "Tolvik Fernhold power amp",
     "The Fernhold power section: two triode stages, push-pull pentodes on a sagging supply and the output "
     "transformer, with presence and resonance in the feedback loop."},
    {"power_tolvikRostan", "Tolvik Rostan power amp",
     "The Rostan power section: a triode driver, push-pull pentodes on a sagging supply and the output transformer, "
     "with one output control."},
    {"power_01", "Power amp 01",
     "An input compressor, two triodes, push-pull pentodes with supply sag, the output transformer and two shelving "
     "filters; drive and output level."},
    {"power_02", "Power amp 02",
     "Two triodes, a compressor and push-pull pentodes voiced by a clean or a normal filter, with supply sag and the "
     "output transformer; drive, output level and a clean switch."},
    {"power_03", "Power amp 03",
     "A long-tailed-pair phase inverter and push-pull pentodes on a stiff supply, with a presence network in the "
     "feedback loop; drive, presence and output level."},
    {"power_04", "Power amp 04",
     "A long-tailed-pair phase inverter and push-pull pentodes on a stiff supply with plain negative feedback; drive "
     "and output level."},
    {"power_05", "Power amp 05",
     "A long-tailed-pair phase inverter and push-pull pentodes on a transparent supply; master volume, presence and "
     "output level."},
    {"power_06", "Power amp 06",
     "A long-tailed-pair phase inverter and push-pull pentodes on a diode supply that sags, a drive potentiometer at "
     "the input and presence in the feedback loop."},
    // Speakers
    {"convolver", "Cabinet impulse",
     "A speaker cabinet from a measured impulse response: the sound is convolved with the cabinet and microphone "
     "chosen from the impulse files."},
    {"speaker_01", "Speaker cabinet",
     "A modelled guitar speaker in its cabinet, picked up by a microphone: speaker type, box size, microphone model "
     "and placement, with the speaker's own distortion."},
    // Stomp boxes
    {"ped_screamer", "Overdrive",
     "Soft diode overdrive added to the clean signal, with tone, bass and mid controls, a germanium switch, a "
     "dry/wet mix and output volume."},
    {"compressor_simple", "Simple compressor",
     "A compact compressor: threshold, compression, attack speed and output level, with a gain-reduction meter."},
    {"chorus", "Chorus",
     "Stereo chorus: a modulated delay with feedback on each channel, coloured and mixed with the dry sound; the "
     "second channel's sweep trails the first by the stereo width."},
    {"ped_guvnor", "Diode overdrive",
     "Two clipping gain stages and a diode clipper, a three-band tone stack and a post filter, with output level and "
     "dry/wet mix."},
    {"treblebooster", "Treble booster",
     "Lifts the upper frequencies with a chain of four filters and adds no distortion of its own; gain, cool and "
     "noise controls."},
    {"fx_noisegate", "Noise gate",
     "Four gates in series that close filters instead of cutting the sound: hiss, hum and mid-band noise are pulled "
     "down while the playing is quiet."},
    {"ped_qvs01", "Tube distortion",
     "Three modelled tube stages, a transformer and a three-band tone stack; gain, output, bass, mid, treble, mix, "
     "muffler and cool controls."},
    {"ped_qvs04", "Feedback distortion",
     "Diode distortion with a feedback control around the clipping stage; pre gain, post gain, level and mix."},
    {"ped_qvs03", "Sag distortion",
     "Three diode clipping stages running from a modelled supply that sags when played hard, so the pedal "
     "compresses; gain, turbo, sag, tone, level and mix."},
    {"wah", "Wah",
     "Sweeps a resonant filter between two corners, moved by a tempo oscillator, a MIDI controller, the playing "
     "level or an envelope follower; an overtone band adds bite."},
    {"fx_tremolo", "Tremolo",
     "Makes the level rise and fall at a set speed, digitally with adjustable slopes or through a triode whose bias "
     "follows the oscillator."},
    {"vibrato", "Vibrato",
     "Pitch vibrato from a delay line swept by an oscillator; a delay control holds it back after each attack, and "
     "the tube mode adds a triode stage."},
    {"flanger", "Flanger",
     "Two modulated-delay stages in series with feedback, the second following the first at fixed ratios, then a "
     "low pass and an output level."},
    {"fx_03", "Phaser",
     "Six allpass stages swept between two frequencies by a sine or a ramp, with feedback, a colouring filter and a "
     "dry/wet mix; in stereo the channels sweep apart."},
    {"delay", "Multi-tap delay",
     "Four taps at one to four times the delay time, each with its own level, filters and a slight pitch wobble, "
     "with feedback and tap tempo."},
    {"delay2", "Two-tap delay",
     "The multi-tap delay with two taps: one at the delay time and a feedback tap at twice the delay time."},
    {"limiter", "Limiter",
     "Holds the level near a threshold with a very high compression ratio; threshold, attack and output level, with "
     "a gain-reduction meter."},
    {"fx_auto_swell", "Auto swell",
     "Fades every picked note in: the gain drops at each onset and rises back at the attack speed, while a filter "
     "colours the start of the note."},
    {"fx_octapus", "Octave down",
     "Adds a square wave one octave below the played note, following the playing level and smoothed by a tone "
     "filter."},
    // Tools
    {"utl_tuner", "Tuner",
     "Chromatic tuner: shows the played note and how many cents it is off; the sound passes unchanged or muted."},
    {"utl_multi_tuner", "Six-string tuner",
     "Tunes all six strings at once: shows for each string how many cents it is off its target note and how "
     "clearly it sounds."},
    {"utl_levels", "Level meter",
     "A gain in dB with peak meters, and a learn function that sets the gain from the loudest sample played."},
    {"utl_stereo_levels", "Stereo level meter", "The level meter with its own gain and held maximum per channel."},
    {"utl_fanalyzer", "Spectrum analyser", "Shows the spectrum of the sound passing through; the sound is not changed."},
    {"utl_tube", "Tube stage",
     "One freely set tube stage with input and output level; tube type, supply and circuit values are edited in the "
     "tweak dialog."},
    {"utl_tonestack", "Tone stack",
     "One passive bass, middle and treble network on its own; the circuit is chosen in the tweak dialog."},
    {"utl_splitter_a", "Chain A", "Opens chain A of two parallel chains; the merge module brings it."},
    {"utl_splitter_b", "Chain B", "Opens chain B of two parallel chains; the merge module brings it."},
    {"utl_splitter_merge", "Parallel chains",
     "Splits the rack into two parallel chains, A and B, and mixes them again at this module, which sets the balance "
     "of the two."},
    // Amps
    {"amp_tolvikHexan", "Tolvik Hexan",
     "The complete Hexan head: a rhythm channel with bright and crunch switches and a lead channel, tone stack, and a "
     "push-pull power stage with sag, presence and resonance."},
    {"amp_tolvikHexanplus", "Tolvik Hexan plus",
     "The Hexan plus head: rhythm and lead channels, each with its own tone stack, gain and level, sharing a "
     "push-pull power stage with presence and resonance."},
    {"amp_tolvikRostan", "Tolvik Rostan",
     "The Rostan combo: a clean Normal channel and a gain channel, a built-in spring reverb, the tone stack and a "
     "push-pull power stage with sag."},
    {"amp_tolvikJorx", "Tolvik Jorx",
     "The complete three-channel Jorx amplifier, Clean, Crunch and Ultra, preamp and power stage, with a tone stack "
     "per channel."},
    {"amp_tolvikTierce", "Tolvik Tierce",
     "Three channels, Clean, Crunch and Ultra, each with its own tone stack, gain and volume, into a push-pull power "
     "stage with sag and negative feedback."},
    {"amp_tolvikFernhold", "Tolvik Fernhold",
     "Two channels, clean and lead, each with its own tone stack, a spring reverb and a push-pull power stage with "
     "presence and resonance."},
    {"amp_06", "Amp 06",
     "Two input channels played together, the second with a tremolo, into a shared triode, the tone stack and a "
     "push-pull power stage with presence in the feedback loop."},
    {"amp_07", "Amp 07",
     "Two channels with five circuit modes chosen by switches, each channel with its own tone stack and voicing, "
     "into a push-pull power stage."},
    {"amp_09", "Amp 09",
     "Three channels that sound together, Normal, Brilliant with bass and treble, and Tremolo with a bias tremolo, "
     "mixed into a push-pull power stage."},
    {"amp_03", "Amp 03",
     "One channel with a clean or drive gain control, three triodes, the tone stack and a push-pull power stage with "
     "presence in the feedback loop."},
    {"amp_04", "Amp 04",
     "A small amplifier: a clean switch, three triodes, the tone stack and a single-ended pentode output stage on a "
     "sagging supply."},
    {"amp_01", "Amp 01",
     "Three parallel preamp paths, clean, diode clipping and two triodes, merged into the tone stack and a push-pull "
     "power stage with sag, a shelving filter and a mid cut."},
    {"amp_05", "Amp 05",
     "One channel of seven tube stages: gain with a bright capacitor, the tone stack, a long-tailed-pair phase "
     "inverter and a push-pull output stage on a stiff supply."},
    {"amp_08", "Amp 08",
     "A bass channel and a guitar channel, one at a time, each with its own tone stack and gain, into a push-pull "
     "power stage with negative feedback; bright and deep switches."},
    {"amp_10", "Amp 10",
     "Three triodes with diode clipping between the second and the third, the tone stack and a push-pull power "
     "stage whose feedback passes a presence network."},
};

}  // namespace

// Compares the whole name, case included, with the key of one row after another and stops at the
// first match. Keys therefore have to be unique: a second row with the same key would compile but
// never be found. Row order has no effect on the result as long as that holds. The returned
// pointer refers to the table, which lives as long as the program, so a caller may keep it and
// must not delete it. The cost grows with the number of rows, from one comparison for "vsthost" to
// the full table for "amp_10" or an unknown name.
const qvxModuleText* qvxFindModuleText(const std::string& kind)
{
    // The loop variable has to stay a reference, because its address is what gets returned: with a
    // copy, the caller would receive a pointer to a local that is gone after the return. The
    // comparison is between a std::string and a C string, so it goes by content and length, not by
    // address. For "delay2" the row "delay" is passed over, since the lengths differ, and the next
    // row matches. Every row needs a non-null key, as comparing a std::string with a null pointer
    // is undefined.
    for (const qvxModuleText& t : g_texts)
        if (kind == t.kind)
            return &t;
    // Reached once every row has been compared without a match. An empty name ends here, as no row
    // has an empty key, and so do "Wah", which differs from "wah" in case, and "utl_splitter",
    // which is only the beginning of three keys. There is no fallback row with a default text, so
    // a caller has to test the result before it reads the name or the description.
    return nullptr;
}
