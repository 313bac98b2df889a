/*
 * Turns the sound of a media file into timed sentences with pocketsphinx. A locale is mapped to a
 * model name, the name to three model files on disk, and recognition starts only when all three
 * are there. The sound is decoded to 16 kHz mono and searched as one utterance; the recognised
 * words come back with frame numbers, which become seconds. Silence and noise entries are dropped,
 * and the gaps they leave are what splits the words into sentences. No state is kept between
 * calls.
 */
#include "speech/ZVASRTool.h"

#include "data/ZVLanguageManager.h"
#include "speech/ZVTTSMusicPlayer.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <mutex>

#include <pocketsphinx.h>

namespace {

// Where Debian puts pocketsphinx's models; tests and other systems may point elsewhere.
QString modelRoot() {
    const QString env = qEnvironmentVariable("ZV_POCKETSPHINX_MODELS");
    return env.isEmpty() ? QStringLiteral("/usr/share/pocketsphinx/model") : env;
}

// The model folder name pocketsphinx's packages use for each of the dialog's locales.
QString modelName(const QString& locale) {
    // Matching is by prefix, so "zh-Hans" and "zh-Hant" both use "zh-cn"; a locale outside these
    // five languages is its own model name.
    if (locale.startsWith(QLatin1String("en"))) {
        return QStringLiteral("en-us");
    }
    if (locale.startsWith(QLatin1String("zh"))) {
        return QStringLiteral("zh-cn");
    }
    if (locale.startsWith(QLatin1String("es"))) {
        return QStringLiteral("es");
    }
    if (locale.startsWith(QLatin1String("ja"))) {
        return QStringLiteral("ja");
    }
    if (locale.startsWith(QLatin1String("ko"))) {
        return QStringLiteral("ko");
    }
    return locale;
}

struct ModelFiles {
    QString hmm, lm, dict;
};

// For "en-us" this needs en-us/mdef, en-us.lm.bin and a dictionary, all inside `folder`. `out` is
// written only on success.
bool findModel(const QString& folder, const QString& name, ModelFiles* out) {
    const QDir dir(folder);
    const QString hmm = dir.filePath(name);
    const QString lm = dir.filePath(name + QStringLiteral(".lm.bin"));
    QString dict = dir.filePath(QStringLiteral("cmudict-") + name + QStringLiteral(".dict"));
    if (!QFileInfo(dict).isFile()) {
        dict = dir.filePath(name + QStringLiteral(".dic"));
    }
    if (!QFileInfo(hmm + QStringLiteral("/mdef")).isFile() || !QFileInfo(lm).isFile() || !QFileInfo(dict).isFile()) {
        return false;
    }
    *out = {hmm, lm, dict};
    return true;
}

// Matches entries such as "<sil>", "[NOISE]" or "++UH++", which stand for silence or noise and not
// for spoken words.
bool isFiller(const QString& word) {
    return word.isEmpty() || word.startsWith(QLatin1Char('<')) || word.startsWith(QLatin1Char('[')) ||
           word.startsWith(QLatin1String("++"));
}

} // namespace

// Expects segments in time order. With a space as separator, "a" at 0 for 0.5 s and "b" at 0.5 for
// 0.3 s give "a b" at 0 for 0.8 s; a word at 1.0 then opens a new sentence.
std::vector<ZVASRTextModel> ZVASRTool::mergeSegments(const std::vector<Segment>& segments, const QString& separator) {
    std::vector<ZVASRTextModel> out;
    for (const Segment& s : segments) {
        // Sums of decimal times are not exact in binary: a microsecond is as good as touching.
        if (!out.empty() && std::fabs(s.start - (out.back().startTime + out.back().duration)) < 1e-6) {
            out.back().textContent += separator + s.text;
            out.back().duration += s.duration;
        } else {
            out.push_back({s.text, s.start, s.duration});
        }
    }
    return out;
}

QString ZVASRTool::modelFolderForLocale(const QString& locale) {
    const QString name = modelName(locale);
    ModelFiles files;
    const QString folder = QDir(modelRoot()).filePath(name);
    return findModel(folder, name, &files) ? folder : QString();
}

QString ZVASRTool::missingModelMessage(const QString& locale) {
    return localizedString(QStringLiteral("ASRLanguageWindow_noModel"))
        .arg(QStringLiteral("pocketsphinx ") + modelName(locale), QDir(modelRoot()).filePath(modelName(locale)));
}

bool ZVASRTool::decodeMono16k(const QString& path, std::vector<int16_t>* samples) {
    samples->clear();
    return ZVSpeechAudio::decode(path, 16000, 1, [samples](const int16_t* s, size_t frames) {
        samples->insert(samples->end(), s, s + frames);
        return true;
    });
}

bool ZVASRTool::recognitionTask(const QString& path, const QString& locale, std::vector<ZVASRTextModel>* sentences,
                                QString* error) {
    sentences->clear();
    const QString name = modelName(locale);
    ModelFiles files;
    // Checked before decoding, so a missing model is reported without reading the whole file.
    if (!findModel(QDir(modelRoot()).filePath(name), name, &files)) {
        *error = missingModelMessage(locale);
        return false;
    }
    std::vector<int16_t> samples;
    if (!decodeMono16k(path, &samples)) {
        *error = localizedString(QStringLiteral("ASRLanguageWindow_noSound"));
        return false;
    }
    // Named copies keep the character pointers valid during the call below.
    const QByteArray hmm = files.hmm.toUtf8(), lm = files.lm.toUtf8(), dict = files.dict.toUtf8();
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                                   dict.constData(), "-logfn", "/dev/null", nullptr);
    ps_decoder_t* decoder = config ? ps_init(config) : nullptr;
    if (!decoder) {
        // The decoder takes its own reference to the config, so ours is released separately, here
        // and at the end.
        if (config) {
            cmd_ln_free_r(config);
        }
        *error = missingModelMessage(locale);
        return false;
    }
    std::vector<Segment> segments;
    // A file with no samples skips the search and ends as an empty list.
    if (!samples.empty() && ps_start_utt(decoder) >= 0) {
        // The last flag says that this block is the whole utterance.
        ps_process_raw(decoder, samples.data(), samples.size(), FALSE, TRUE);
        ps_end_utt(decoder);
        const int frameRate = cmd_ln_int32_r(config, "-frate");
        const double perFrame = 1.0 / (frameRate > 0 ? frameRate : 100);
        for (ps_seg_t* seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
            QString word = QString::fromUtf8(ps_seg_word(seg));
            if (isFiller(word)) {
                continue;
            }
            // Alternative pronunciations read "word(2)".
            const qsizetype paren = word.indexOf(QLatin1Char('('));
            // Above zero, so a word that begins with a parenthesis is not cut to nothing.
            if (paren > 0) {
                word.truncate(paren);
            }
            int sf = 0, ef = 0;
            ps_seg_frames(seg, &sf, &ef);
            // The end frame is inclusive, hence the + 1: frames 50 to 74 at 100 per second start
            // at 0.5 and last 0.25, so a word from frame 75 touches this one and is merged.
            segments.push_back({word, sf * perFrame, (ef - sf + 1) * perFrame});
        }
    }
    ps_free(decoder);
    cmd_ln_free_r(config);
    // Words of languages written with spaces are joined with one.
    const bool spaced = !(locale.startsWith(QLatin1String("zh")) || locale.startsWith(QLatin1String("ja")));
    *sentences = mergeSegments(segments, spaced ? QStringLiteral(" ") : QString());
    return true;
}
