#include "effects/fx_audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace zvfx {

// What each code sounds like (fixed by the list's titles):
//   male/female: pitch down/up (rubberband keeps the tempo) with a tone tilt;
//   griffin: very deep, wobbling creature voice; cartoon: chipmunk pitch;
//   reverb: dense early reflections; echo weak…strong: longer, louder repeats;
//   room/stage/arena: reverberation of growing size; KTV: karaoke echo with presence;
//   factory: metallic flanged, thin sound; electronic: robot voice (phase flattened per FFT
//   frame, level kept); other: megaphone (band-limited, slightly crushed).
// Echo out-gains are 1 / (1 + sum of decays), so that repeats never clip.
// Noise reduction 1…4: FFT denoiser with growing reduction, noise tracked from the signal.
std::string audioFilterChain(int effect, int noiseLevel) {
    std::string fx;
    switch (effect) {
    case VoiceMale:
        fx = "rubberband=pitch=0.78:formant=preserved,bass=g=3";
        break;
    case VoiceFemale:
        fx = "rubberband=pitch=1.35:formant=preserved,treble=g=2";
        break;
    case VoiceGriffin:
        // tremolo, not vibrato: FFmpeg 5.1's vibrato reads its delay line before writing it,
        // so its first milliseconds can be garbage (NaN).
        fx = "rubberband=pitch=0.55,tremolo=f=6:d=0.35,bass=g=4";
        break;
    case VoiceCartoon:
        fx = "rubberband=pitch=1.9";
        break;
    case VoiceReverb:
        fx = "aecho=0.8:0.36:31|47|71|97|131:0.45|0.4|0.35|0.3|0.25";
        break;
    case VoiceEchoWeak:
        fx = "aecho=0.9:0.75:220:0.2";
        break;
    case VoiceEchoNormal:
        fx = "aecho=0.9:0.66:330:0.35";
        break;
    case VoiceEchoMedium:
        fx = "aecho=0.9:0.58:450|900:0.45|0.25";
        break;
    case VoiceEchoStrong:
        fx = "aecho=0.9:0.44:600|1200|1800:0.6|0.4|0.25";
        break;
    case VoiceRoom:
        fx = "aecho=0.8:0.57:13|23|37:0.3|0.25|0.2";
        break;
    case VoiceStage:
        fx = "aecho=0.8:0.47:60|110|170|240:0.35|0.3|0.25|0.2";
        break;
    case VoiceKtv:
        fx = "aecho=0.8:0.52:90|180|320:0.4|0.3|0.2,treble=g=4";
        break;
    case VoiceFactory:
        fx = "flanger=delay=3:depth=4:regen=50:speed=2,highpass=f=350";
        break;
    case VoiceArena:
        fx = "aecho=0.8:0.5:250|500|800|1100:0.45|0.35|0.25|0.15,lowpass=f=6000";
        break;
    case VoiceElectronic:
        // zero phase with the sign alternating by bin: each FFT frame's pulse sits in the middle
        // of its window, not at its edges where the window takes most of it away (16 dB); the
        // gain makes up what flattening the phase still takes
        fx = "afftfilt=real='hypot(re,im)*cos(PI*b)':imag='0':win_size=512:overlap=0.75,volume=1.5";
        break;
    case VoiceOther:
        fx = "highpass=f=500,lowpass=f=3200,acrusher=bits=8:mix=0.4:mode=log,volume=1.5";
        break;
    default:
        break;
    }
    std::string ns;
    switch (std::clamp(noiseLevel, 0, 4)) {
    case 1:
        ns = "afftdn=nr=12:nf=-40:tn=1";
        break;
    case 2:
        ns = "afftdn=nr=20:nf=-35:tn=1";
        break;
    case 3:
        ns = "afftdn=nr=30:nf=-30:tn=1";
        break;
    case 4:
        ns = "afftdn=nr=40:nf=-25:tn=1,afftdn=nr=20:nf=-30:tn=1";
        break;
    default:
        break;
    }
    // Denoise first: the effects would smear the noise into the voice.
    if (!ns.empty() && !fx.empty())
        return ns + "," + fx;
    return ns.empty() ? fx : ns;
}

namespace {
std::atomic<int64_t> g_graphsBuilt{0}, g_graphsLive{0}, g_graphsPeak{0};
} // namespace

int64_t AudioFxChain::graphsBuilt() {
    return g_graphsBuilt.load();
}
int64_t AudioFxChain::graphsLive() {
    return g_graphsLive.load();
}
int64_t AudioFxChain::takeGraphsPeak() {
    return g_graphsPeak.exchange(g_graphsLive.load());
}

struct AudioFxChain::Impl {
    AVFilterGraph* graph = nullptr;
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    AVFrame* in = nullptr;
    AVFrame* out = nullptr;
    std::string chain;
    int rate = 0, channels = 0;
    int64_t pts = 0;
    std::vector<std::vector<float>> fifo; // per channel
    bool broken = false;
    bool fed = false; // sound went in since the graph was built
    int skip = 0;     // output samples still to throw away

    void freeGraph() {
        if (graph)
            --g_graphsLive;
        avfilter_graph_free(&graph);
        src = sink = nullptr;
    }
    bool build() {
        freeGraph();
        pts = 0;
        skip = 0;
        fed = false;
        for (auto& f : fifo)
            f.clear();
        graph = avfilter_graph_alloc();
        if (!graph)
            return false;
        ++g_graphsBuilt;
        const int64_t live = ++g_graphsLive;
        for (int64_t peak = g_graphsPeak.load(); live > peak && !g_graphsPeak.compare_exchange_weak(peak, live);) {
        }
        graph->nb_threads = 1;
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        char desc[128] = {0};
        av_channel_layout_describe(&layout, desc, sizeof desc);
        av_channel_layout_uninit(&layout);
        char args[256];
        snprintf(args, sizeof args, "sample_rate=%d:sample_fmt=fltp:channel_layout=%s:time_base=1/%d", rate, desc,
                 rate);
        if (avfilter_graph_create_filter(&src, avfilter_get_by_name("abuffer"), "in", args, nullptr, graph) < 0)
            return false;
        if (avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph) <
            0)
            return false;
        // The output keeps the input's format, rate and layout.
        const std::string full =
            chain + ",aformat=sample_fmts=fltp:sample_rates=" + std::to_string(rate) + ":channel_layouts=" + desc;
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = src;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        int rc = avfilter_graph_parse_ptr(graph, full.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (rc < 0 || avfilter_graph_config(graph, nullptr) < 0) {
            freeGraph();
            return false;
        }
        return true;
    }
};

AudioFxChain::AudioFxChain() : d(new Impl) {
    d->in = av_frame_alloc();
    d->out = av_frame_alloc();
}

AudioFxChain::~AudioFxChain() {
    d->freeGraph();
    av_frame_free(&d->in);
    av_frame_free(&d->out);
}

const std::string& AudioFxChain::chain() const {
    return d->chain;
}

bool AudioFxChain::configure(const std::string& chain, int sampleRate, int channels) {
    if (chain == d->chain && sampleRate == d->rate && channels == d->channels && (d->graph || d->broken))
        return d->graph != nullptr;
    d->chain = chain;
    d->rate = sampleRate;
    d->channels = channels;
    d->fifo.assign(std::max(channels, 0), {});
    d->broken = chain.empty() || sampleRate <= 0 || channels <= 0 || !d->build();
    return !d->broken;
}

void AudioFxChain::reset() {
    // building a graph allocates and clears every delay line: a clip's first frame, right after
    // its chain was built, must not pay for that twice
    if (d->graph && d->fed)
        d->broken = !d->build();
    d->skip = 0;
    for (auto& f : d->fifo)
        f.clear();
}

void AudioFxChain::release() {
    d->freeGraph();
    d->broken = false;
    d->fed = false;
    for (auto& f : d->fifo)
        f.clear();
}

bool AudioFxChain::push(const float* const* planes, int samples) {
    if (!d->graph || samples <= 0)
        return false;
    AVFrame* f = d->in;
    av_frame_unref(f);
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = d->rate;
    av_channel_layout_default(&f->ch_layout, d->channels);
    f->nb_samples = samples;
    if (av_frame_get_buffer(f, 0) < 0)
        return false;
    for (int c = 0; c < d->channels; ++c)
        std::memcpy(f->extended_data[c], planes[c], sizeof(float) * samples);
    f->pts = d->pts;
    d->pts += samples;
    d->fed = true;
    if (av_buffersrc_add_frame_flags(d->src, f, 0) < 0)
        return false;
    for (;;) {
        av_frame_unref(d->out);
        const int rc = av_buffersink_get_frame(d->sink, d->out);
        if (rc < 0)
            break;
        const int n = d->out->nb_samples;
        for (int c = 0; c < d->channels && c < d->out->ch_layout.nb_channels; ++c) {
            const float* p = (const float*)d->out->extended_data[c];
            auto& q = d->fifo[c];
            const size_t at = q.size();
            q.insert(q.end(), p, p + n);
            // One non-finite sample would turn everything mixed after it into noise or silence.
            for (size_t i = at; i < q.size(); ++i)
                if (!std::isfinite(q[i]))
                    q[i] = 0.f;
        }
    }
    if (d->skip > 0 && !d->fifo.empty()) {
        const int drop = std::min<int>(d->skip, (int)d->fifo[0].size());
        for (auto& q : d->fifo)
            q.erase(q.begin(), q.begin() + std::min<size_t>(q.size(), size_t(drop)));
        d->skip -= drop;
    }
    return true;
}

int AudioFxChain::available() const {
    return d->fifo.empty() ? 0 : (int)d->fifo[0].size();
}

void AudioFxChain::dropLeading(int skip) {
    d->skip = std::max(0, skip);
    for (auto& q : d->fifo) // output ahead of its input: hold it back by as much silence
        q.insert(q.begin(), size_t(std::max(0, -skip)), 0.f);
}

void AudioFxChain::pull(float* const* planes, int samples) {
    // Emit exactly `samples`; a short queue (the chain's start-up delay) is preceded by silence.
    const int take = std::min(available(), samples);
    const int pad = samples - take;
    for (int c = 0; c < d->channels; ++c) {
        auto& q = d->fifo[c];
        std::fill(planes[c], planes[c] + pad, 0.f);
        if (take > 0 && (int)q.size() >= take) {
            std::memcpy(planes[c] + pad, q.data(), sizeof(float) * take);
            q.erase(q.begin(), q.begin() + take);
        }
    }
}

bool AudioFxChain::process(float* const* planes, int samples) {
    if (!push(planes, samples))
        return false;
    pull(planes, samples);
    return true;
}

namespace {

// Where a click comes out of the chain: its delay in samples, negative when it comes out early
// (a pitch shifter's output stream can be shorter than its input). Run on the chain's own copy.
int measureLatency(const std::string& chain, int rate) {
    AudioFxChain probe;
    if (!probe.configure(chain, rate, 1))
        return 0;
    // Clicks at several phases of the chain's blocks: a pitch shifter smears each a little
    // differently, their mean is where the sound lies.
    const int clicks = 6, spacing = rate / 4, first = rate / 10;
    const int total = first + clicks * spacing + rate / 2, block = 1024;
    std::vector<float> in(size_t(total), 0.f), out;
    std::vector<int> at;
    for (int k = 0; k < clicks; ++k) {
        at.push_back(first + k * spacing + k * 97);
        in[size_t(at.back())] = 1.f;
    }
    out.reserve(size_t(total));
    std::vector<float> buf;
    for (int pos = 0; pos < total; pos += block) {
        const int n = std::min(block, total - pos);
        const float* p = in.data() + pos;
        if (!probe.push(&p, n))
            return 0;
        const int got = probe.available();
        buf.resize(size_t(std::max(got, 1)));
        float* q = buf.data();
        probe.pull(&q, got);
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    double sum = 0;
    int found = 0;
    for (int c : at) {
        const int lo = std::max(0, c - spacing / 2), hi = std::min<int>(int(out.size()), c + spacing / 2);
        int peak = -1;
        for (int i = lo; i < hi; ++i)
            if (peak < 0 || std::fabs(out[size_t(i)]) > std::fabs(out[size_t(peak)]))
                peak = i;
        if (peak >= 0 && std::fabs(out[size_t(peak)]) > 1e-4f) {
            sum += peak - c;
            ++found;
        }
    }
    return found ? int(std::lround(sum / found)) : 0;
}

} // namespace

int AudioFxChain::latency() const {
    if (!d->graph)
        return 0;
    // Never freed: a preview worker still rendering at exit asks for it after the static
    // destructors of anything first used later than the engine's exit hook have run.
    struct Known {
        std::mutex lock;
        std::map<std::pair<std::string, int>, int> byChain;
    };
    static auto* known = new Known;
    const auto key = std::make_pair(d->chain, d->rate);
    {
        std::lock_guard<std::mutex> g(known->lock);
        auto it = known->byChain.find(key);
        if (it != known->byChain.end())
            return it->second;
    }
    const int l = measureLatency(d->chain, d->rate);
    std::lock_guard<std::mutex> g(known->lock);
    known->byChain[key] = l;
    return l;
}

} // namespace zvfx
