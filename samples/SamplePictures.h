#pragma once
// The sample pictures, drawn pixel by pixel with plain arithmetic so that every build makes the
// same bytes. Shapes are dark on a light ground and keep clear of the edges of the regions the
// program's shape table gives them, so that their outlines land inside those regions.

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace samples {

constexpr std::uint8_t BACKGROUND = 235;
constexpr std::uint8_t FRAME_INSIDE = 175;
constexpr std::uint8_t SHAPE = 40;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey; // top row first

    std::uint8_t& at(int x, int y) { return grey[std::size_t(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return grey[std::size_t(y) * width + x]; }
};

using Point = std::pair<double, double>;

inline bool InPolygon(const std::vector<Point>& polygon, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto [xi, yi] = polygon[i];
        const auto [xj, yj] = polygon[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

inline std::vector<Point> RegularPolygon(int sides, double cx, double cy, double radius, double startDegrees)
{
    std::vector<Point> points;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < sides; ++i) {
        const double a = (startDegrees + 360.0 * i / sides) * pi / 180.0;
        points.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    return points;
}

// Paints every pixel whose centre the shape holds.
inline void Fill(Picture& p, std::uint8_t value, const std::function<bool(double, double)>& holds)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (holds(x + 0.5, y + 0.5))
                p.at(x, y) = value;
}

inline bool InBox(double x, double y, double left, double top, double right, double bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

// Square, triangle, circle, pentagon, hexagon and rectangle.
inline Picture DrawImg1()
{
    Picture p{430, 500, std::vector<std::uint8_t>(430 * 500, BACKGROUND)};
    Fill(p, SHAPE, [](double x, double y) { return InBox(x, y, 22, 36, 99, 113); });
    const std::vector<Point> triangle = {{246.5, 17}, {187, 134}, {306, 134}};
    Fill(p, SHAPE, [&](double x, double y) { return InPolygon(triangle, x, y); });
    Fill(p, SHAPE, [](double x, double y) { return std::hypot(x - 94.5, y - 239) <= 62; });
    const std::vector<Point> pentagon = RegularPolygon(5, 333, 430, 48, -90);
    Fill(p, SHAPE, [&](double x, double y) { return InPolygon(pentagon, x, y); });
    const std::vector<Point> hexagon = RegularPolygon(6, 323, 266, 58, 0);
    Fill(p, SHAPE, [&](double x, double y) { return InPolygon(hexagon, x, y); });
    Fill(p, SHAPE, [](double x, double y) { return InBox(x, y, 46, 365, 163, 448); });
    return p;
}

// Spoon, knife and fork inside a rectangular frame.
inline Picture DrawImg2()
{
    Picture p{312, 268, std::vector<std::uint8_t>(312 * 268, BACKGROUND)};
    Fill(p, FRAME_INSIDE, [](double x, double y) { return InBox(x, y, 10, 9, 299, 258); });
    // Spoon: an oval bowl on a straight handle.
    Fill(p, SHAPE, [](double x, double y) {
        const double dx = (x - 69) / 21, dy = (y - 80) / 42;
        return dx * dx + dy * dy <= 1 || InBox(x, y, 65, 118, 74, 233);
    });
    // Knife: a blade with a slanted tip, then a wider handle.
    const std::vector<Point> blade = {{137, 150}, {137, 52}, {146, 38}, {153, 44}, {153, 150}};
    Fill(p, SHAPE, [&](double x, double y) { return InPolygon(blade, x, y) || InBox(x, y, 135, 150, 155, 231); });
    // Fork: four tines on a head that narrows into the handle.
    const std::vector<Point> neck = {{224, 100}, {256, 100}, {247, 132}, {235, 132}};
    Fill(p, SHAPE, [&](double x, double y) {
        for (double left : {224.0, 233.0, 242.0, 251.0})
            if (InBox(x, y, left, 63, left + 5, 101))
                return true;
        return InPolygon(neck, x, y) || InBox(x, y, 236, 131, 246, 228);
    });
    return p;
}

// A share of the pixels turned black or white.
inline void AddSaltAndPepper(Picture& p, std::uint32_t seed, double share)
{
    std::mt19937 random(seed);
    const std::uint32_t threshold = std::uint32_t(share * 4294967295.0);
    for (std::uint8_t& v : p.grey) {
        if (random() < threshold)
            v = (random() & 1) ? 255 : 0;
    }
}

// Normal noise from the generator's raw numbers (the library's distributions differ between
// implementations, and the pictures must not).
inline void AddGaussian(Picture& p, std::uint32_t seed, double sigma)
{
    std::mt19937 random(seed);
    const double pi = 3.14159265358979323846;
    for (std::uint8_t& v : p.grey) {
        const double u1 = (random() + 1.0) / 4294967297.0;
        const double u2 = random() / 4294967296.0;
        const double n = std::sqrt(-2 * std::log(u1)) * std::cos(2 * pi * u2);
        const long value = std::lround(v + sigma * n);
        v = std::uint8_t(std::clamp<long>(value, 0, 255));
    }
}

// An 8-bit file with the grey palette, index equal to grey level.
inline std::vector<std::uint8_t> EncodeBmp8(const Picture& p)
{
    const std::uint32_t stride = (p.width + 3) & ~3u;
    const std::uint32_t offset = 14 + 40 + 1024;
    const std::uint32_t size = offset + stride * p.height;
    std::vector<std::uint8_t> out(size, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = std::uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, offset);
    put32(14, 40);
    put32(18, std::uint32_t(p.width));
    put32(22, std::uint32_t(p.height));
    out[26] = 1;
    out[28] = 8;
    put32(34, stride * p.height);
    put32(38, 2835); // 72 dots per inch
    put32(42, 2835);
    for (int i = 0; i < 256; ++i)
        out[54 + 4 * i] = out[55 + 4 * i] = out[56 + 4 * i] = std::uint8_t(i);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            out[offset + std::size_t(p.height - 1 - y) * stride + x] = p.at(x, y);
    return out;
}

struct Sample {
    std::string name;
    Picture picture;
};

inline std::vector<Sample> AllSamples()
{
    std::vector<Sample> all;
    const Picture img1 = DrawImg1();
    const Picture img2 = DrawImg2();
    for (const auto& [base, clean] : {std::pair{"Img1", img1}, std::pair{"Img2", img2}}) {
        const std::uint32_t seed = base == std::string("Img1") ? 1 : 2;
        Picture salt = clean;
        AddSaltAndPepper(salt, 100 + seed, 0.05);
        Picture gauss = clean;
        AddGaussian(gauss, 200 + seed, 18.0);
        all.push_back({std::string(base), clean});
        all.push_back({std::string(base) + "r", salt});
        all.push_back({std::string(base) + "rg", gauss});
    }
    return all;
}

} // namespace samples
