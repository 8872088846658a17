// Renders the cards' soft shadow once, at build time, as a 9-patch image, so
// the window draws it as a plain image instead of blurring on every start.
//
// The shadow is the alpha of a rounded rectangle (corner radius 14) blurred by
// a separable 37-tap Gaussian (radius 18, deviation 19 / 3.3333) that treats
// everything outside as transparent; after each pass the alpha is divided by
// 0.98 and clamped, and the first pass is kept in 8 bits, which is what the
// live blur this replaces did. The pixels carry the shadow colour #26343C at
// full alpha; the component draws them at 38/255 opacity and 7 px lower.
//
// The rectangle is wide enough that a band of middle rows and columns is
// uniform: repeating it gives the exact shadow of any card at least
// 2 × (14 + 18) px on each side. Repeated, not stretched: stretching makes the
// software renderer scale the image, on a pool of threads started for it.
//
// Written as the window reads it, with no decoding (ui/engine/AssetImages.cpp): its
// width and its height as 32-bit numbers in the machine's byte order, then
// its rows, top first, as QImage::Format_ARGB32 pixels.
//
//   vornacle-card-shadow OUTPUT
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCornerRadius = 14;
constexpr int kBlurRadius = 18;
// Corner plus blur on both sides, and a uniform band between, wide enough that
// a card's edge takes few repeats.
constexpr int kRectSide = 2 * (kCornerRadius + kBlurRadius) + 32;
constexpr int kImageSide = kRectSide + 2 * kBlurRadius;
constexpr double kThickness = 0.98;
// The shadow colour, and the largest value of a channel.
constexpr int kShadowRed = 0x26, kShadowGreen = 0x34, kShadowBlue = 0x3C;
constexpr int kChannelMax = 255;

// Coverage of one pixel by the rounded rectangle, 16 × 16 samples.
double coverage(int px, int py) {
    constexpr int kSamples = 16;
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            const double x = px + (sx + 0.5) / kSamples;
            const double y = py + (sy + 0.5) / kSamples;
            const double cx = std::clamp(x, double(kCornerRadius), double(kRectSide - kCornerRadius));
            const double cy = std::clamp(y, double(kCornerRadius), double(kRectSide - kCornerRadius));
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= kCornerRadius * kCornerRadius) ++inside;
        }
    }
    return double(inside) / (kSamples * kSamples);
}

std::vector<double> kernel() {
    const double deviation = (kBlurRadius + 1.0) / 3.3333;
    std::vector<double> weights;
    double sum = 0;
    for (int i = -kBlurRadius; i <= kBlurRadius; ++i) {
        weights.push_back(std::exp(-double(i * i) / (2 * deviation * deviation)));
        sum += weights.back();
    }
    for (double& w : weights) w /= sum;
    return weights;
}

// One blur pass along x (step 1) or y (step kImageSide) over the whole image.
std::vector<double> blur(const std::vector<double>& in, bool alongX, const std::vector<double>& weights) {
    std::vector<double> out(in.size(), 0.0);
    for (int y = 0; y < kImageSide; ++y) {
        for (int x = 0; x < kImageSide; ++x) {
            double sum = 0;
            for (int i = -kBlurRadius; i <= kBlurRadius; ++i) {
                const int sx = alongX ? x + i : x;
                const int sy = alongX ? y : y + i;
                if (sx < 0 || sy < 0 || sx >= kImageSide || sy >= kImageSide) continue;
                sum += weights[i + kBlurRadius] * in[sy * kImageSide + sx];
            }
            out[y * kImageSide + x] = std::min(1.0, sum / kThickness);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vornacle-card-shadow OUTPUT\n");
        return 2;
    }
    std::vector<double> alpha(kImageSide * kImageSide, 0.0);
    for (int y = 0; y < kRectSide; ++y)
        for (int x = 0; x < kRectSide; ++x) alpha[(y + kBlurRadius) * kImageSide + x + kBlurRadius] = coverage(x, y);

    const std::vector<double> weights = kernel();
    std::vector<double> pass = blur(alpha, true, weights);
    for (double& a : pass) a = std::round(a * kChannelMax) / kChannelMax;
    pass = blur(pass, false, weights);

    QImage image(kImageSide, kImageSide, QImage::Format_ARGB32);
    for (int y = 0; y < kImageSide; ++y)
        for (int x = 0; x < kImageSide; ++x)
            image.setPixel(
                x, y,
                qRgba(kShadowRed, kShadowGreen, kShadowBlue, int(std::lround(pass[y * kImageSide + x] * kChannelMax))));
    std::FILE* out = std::fopen(argv[1], "wb");
    const std::uint32_t header[2] = {std::uint32_t(image.width()), std::uint32_t(image.height())};
    const auto bytes = std::size_t(image.sizeInBytes());
    const bool written = out && std::fwrite(header, sizeof header, 1, out) == 1 &&
                         std::fwrite(image.constBits(), 1, bytes, out) == bytes;
    if (out && std::fclose(out) != 0) return 1;
    if (!written) {
        std::fprintf(stderr, "vornacle-card-shadow: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
