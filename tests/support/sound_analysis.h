// Measures of sound (8-bit with silence 128, or signed 16-bit) for the sound tests: frequency from
// rising zero crossings, levels, and the aliasing of a square wave from its
// spectrum.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <set>
#include <vector>

namespace sound_analysis {

constexpr double kSampleRate = 44100;

// Every `stride`-th byte from `first`, centred on 0.
inline std::vector<double> Centred(const std::vector<uint8_t>& bytes, int stride = 1, int first = 0) {
  std::vector<double> out;
  for (size_t i = static_cast<size_t>(first); i < bytes.size(); i += static_cast<size_t>(stride))
    out.push_back(bytes[i] - 128.0);
  return out;
}

// Every `stride`-th signed 16-bit sample from `first` (silence 0).
inline std::vector<double> Centred(const std::vector<int16_t>& samples, int stride = 1, int first = 0) {
  std::vector<double> out;
  for (size_t i = static_cast<size_t>(first); i < samples.size(); i += static_cast<size_t>(stride))
    out.push_back(samples[i]);
  return out;
}

// Frequency in Hz from the first to the last rising zero crossing, each
// placed between its two samples by linear interpolation. 0 without two.
inline double Frequency(const std::vector<double>& x, size_t from = 0) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < x.size(); i++) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t = static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
      if (crossings == 0) first = t;
      last = t;
      crossings++;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * kSampleRate / (last - first);
}

inline double Cents(double measured, double expected) { return 1200 * std::log2(measured / expected); }

inline double Rms(const std::vector<double>& x, size_t from = 0) {
  double sum = 0;
  for (size_t i = from; i < x.size(); i++) sum += x[i] * x[i];
  return x.size() > from ? std::sqrt(sum / static_cast<double>(x.size() - from)) : 0;
}

inline double Decibels(double ratio) { return 20 * std::log10(ratio); }

// Power spectrum of the first n samples (n a power of two) through a
// Blackman-Harris window: bin k is k x kSampleRate / n Hz.
inline std::vector<double> PowerSpectrum(const std::vector<double>& x, size_t n) {
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; i++) {
    const double w = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    const double window = 0.35875 - 0.48829 * std::cos(w) + 0.14128 * std::cos(2 * w) - 0.01168 * std::cos(3 * w);
    a[i] = x[i] * window;
  }
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> root = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; k++, w *= root) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  std::vector<double> power(n / 2);
  for (size_t k = 0; k < n / 2; k++) power[k] = std::norm(a[k]);
  return power;
}

// A square wave's aliasing: the power of the spectrum at the frequencies
// where its odd harmonics above half the sample rate fold back to, against
// the power of its fundamental, in dB. The harmonics up to the 99th count
// (the ones a square wave has at more than -40 dB); folded lines that fall
// on a true harmonic are not counted (they cannot be told apart).
struct Aliasing {
  double total;    // all folded lines together
  double largest;  // the strongest single one
};

inline Aliasing SquareAliasing(const std::vector<double>& x, double fundamental, size_t n = 32768) {
  const std::vector<double> power = PowerSpectrum(x, n);
  const double binHz = kSampleRate / static_cast<double>(n);
  constexpr int kHalfWidth = 4;  // the window's main lobe
  auto band = [&](double hz) {
    const long centre = std::lround(hz / binHz);
    double sum = 0;
    for (long k = centre - kHalfWidth; k <= centre + kHalfWidth; k++) {
      if (k > 0 && k < static_cast<long>(power.size())) sum += power[static_cast<size_t>(k)];
    }
    return sum;
  };
  auto nearHarmonic = [&](double hz) {
    for (double h = fundamental; h < kSampleRate / 2; h += fundamental) {
      if (std::fabs(hz - h) <= (2 * kHalfWidth + 1) * binHz) return true;
    }
    return hz <= (2 * kHalfWidth + 1) * binHz;
  };
  const double reference = band(fundamental);
  double total = 0, largest = 0;
  std::set<long> counted;
  for (int m = 1; m < 100; m += 2) {
    const double hz = m * fundamental;
    if (hz < kSampleRate / 2) continue;
    double folded = std::fmod(hz, kSampleRate);
    if (folded > kSampleRate / 2) folded = kSampleRate - folded;
    if (nearHarmonic(folded) || !counted.insert(std::lround(folded / binHz)).second) continue;
    const double p = band(folded);
    total += p;
    if (p > largest) largest = p;
  }
  return Aliasing{10 * std::log10(total / reference), 10 * std::log10(largest / reference)};
}

}  // namespace sound_analysis
