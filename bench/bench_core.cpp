// The core types against their standard-library counterparts: strings
// (construct, copy, hash, find, compare), lists (append, iterate),
// dictionaries (insert, lookup hit and miss), the exact number text and the
// UTF-8 codec.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <charconv>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

namespace {

char16_t const kShort[] = u"KX.System.Data/Sources/KXString";

std::u16string LongText(int n) {
  std::u16string text;
  for (int i = 0; i < n; ++i) text += static_cast<char16_t>(u'a' + i % 23);
  return text;
}

// ---------------------------------------------------------------- strings

void BM_KXStringConstruct(benchmark::State& state) {
  for (auto _ : state) {
    KXString s(kShort);
    benchmark::DoNotOptimize(s._buffer);
  }
}
BENCHMARK(BM_KXStringConstruct);

void BM_StdU16StringConstruct(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string s(kShort);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_StdU16StringConstruct);

void BM_KXStringCopy(benchmark::State& state) {
  KXString const source(kShort);
  for (auto _ : state) {
    KXString s(source);
    benchmark::DoNotOptimize(s._buffer);
  }
}
BENCHMARK(BM_KXStringCopy);

void BM_StdU16StringCopy(benchmark::State& state) {
  std::u16string const source(kShort);
  for (auto _ : state) {
    std::u16string s(source);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_StdU16StringCopy);

// The hash computed afresh each time (the cache cleared), against std::hash.
void BM_KXStringHash(benchmark::State& state) {
  KXString s(LongText(static_cast<int>(state.range(0))).c_str());
  for (auto _ : state) {
    s._buffer->hash = 0;
    benchmark::DoNotOptimize(s.GetHash());
  }
}
BENCHMARK(BM_KXStringHash)->Arg(32)->Arg(1000);

void BM_StdU16StringHash(benchmark::State& state) {
  std::u16string s = LongText(static_cast<int>(state.range(0)));
  std::hash<std::u16string> hash;
  for (auto _ : state) benchmark::DoNotOptimize(hash(s));
}
BENCHMARK(BM_StdU16StringHash)->Arg(32)->Arg(1000);

void BM_KXStringFind(benchmark::State& state) {
  std::u16string text = LongText(1000) + u"needle";
  KXString s(text.c_str());
  KXString const needle(u"needle");
  for (auto _ : state) benchmark::DoNotOptimize(s.Find(needle));
}
BENCHMARK(BM_KXStringFind);

void BM_StdU16StringFind(benchmark::State& state) {
  std::u16string text = LongText(1000) + u"needle";
  std::u16string const needle(u"needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.find(needle));
}
BENCHMARK(BM_StdU16StringFind);

// Equal texts in different buffers, so that every unit is compared.
void BM_KXStringEqual(benchmark::State& state) {
  std::u16string text = LongText(100);
  KXString a(text.c_str()), b(text.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_KXStringEqual);

void BM_StdU16StringEqual(benchmark::State& state) {
  std::u16string a = LongText(100), b = LongText(100);
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_StdU16StringEqual);

void BM_KXStringCompare(benchmark::State& state) {
  std::u16string text = LongText(100);
  KXString a(text.c_str()), b((text + u"x").c_str());
  for (auto _ : state) benchmark::DoNotOptimize(a.Compare(b));
}
BENCHMARK(BM_KXStringCompare);

void BM_StdU16StringCompare(benchmark::State& state) {
  std::u16string a = LongText(100), b = LongText(100) + u"x";
  for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(BM_StdU16StringCompare);

// ---------------------------------------------------------------- lists

void BM_KXTListAppend(benchmark::State& state) {
  for (auto _ : state) {
    KXTList<KXInteger> list;
    for (KXInteger i = 0; i < 1000; ++i) list.Add(i);
    benchmark::DoNotOptimize(list.items);
  }
}
BENCHMARK(BM_KXTListAppend);

void BM_StdVectorAppend(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<KXInteger> list;
    for (KXInteger i = 0; i < 1000; ++i) list.push_back(i);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_StdVectorAppend);

void BM_KXTListIterate(benchmark::State& state) {
  KXTList<KXInteger> list;
  for (KXInteger i = 0; i < 10000; ++i) list.Add(i);
  for (auto _ : state) {
    int64_t sum = 0;
    for (KXInteger v : list) sum += v;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_KXTListIterate);

void BM_StdVectorIterate(benchmark::State& state) {
  std::vector<KXInteger> list;
  for (KXInteger i = 0; i < 10000; ++i) list.push_back(i);
  for (auto _ : state) {
    int64_t sum = 0;
    for (KXInteger v : list) sum += v;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_StdVectorIterate);

// ---------------------------------------------------------------- dictionaries

constexpr KXInteger kKeys = 10000;

// Insertions of n scattered keys into a new map. With 10,000 keys our two
// blocks (entries and heads) pass glibc's mmap and trim thresholds, so each
// run pays fresh pages; 1,000 keys stay in the heap.
std::vector<KXInteger> ScatteredKeys(KXInteger n) {
  std::vector<KXInteger> keys;
  std::mt19937 random(1);
  for (KXInteger i = 0; i < n; ++i) keys.push_back(static_cast<KXInteger>(random() & 0x7FFFFFFF));
  return keys;
}

void BM_KXTDictionaryInsert(benchmark::State& state) {
  std::vector<KXInteger> keys = ScatteredKeys(static_cast<KXInteger>(state.range(0)));
  for (auto _ : state) {
    KXTDictionary<KXInteger, KXInteger> d;
    for (KXInteger k : keys) d.Set(k, k);
    benchmark::DoNotOptimize(d.heads);
  }
}
BENCHMARK(BM_KXTDictionaryInsert)->Arg(1000)->Arg(10000);

void BM_StdUnorderedMapInsert(benchmark::State& state) {
  std::vector<KXInteger> keys = ScatteredKeys(static_cast<KXInteger>(state.range(0)));
  for (auto _ : state) {
    std::unordered_map<KXInteger, KXInteger> d;
    for (KXInteger k : keys) d[k] = k;
    benchmark::DoNotOptimize(d.size());
  }
}
BENCHMARK(BM_StdUnorderedMapInsert)->Arg(1000)->Arg(10000);

void BM_KXTDictionaryStringLookup(benchmark::State& state) {
  KXTDictionary<KXString, KXInteger> d;
  std::vector<KXString> keys;
  for (KXInteger i = 0; i < 1000; ++i) keys.push_back(KXString(u"key-") + KXString::Format(i * 7919));
  for (KXInteger i = 0; i < 1000; ++i) d.Set(keys[i], i);
  for (auto _ : state) {
    int64_t sum = 0;
    int found;
    for (KXString const& k : keys) sum += *d.Get(k, found);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_KXTDictionaryStringLookup);

void BM_StdUnorderedMapStringLookup(benchmark::State& state) {
  std::unordered_map<std::u16string, KXInteger> d;
  std::vector<std::u16string> keys;
  for (KXInteger i = 0; i < 1000; ++i) {
    KXString k = KXString(u"key-") + KXString::Format(i * 7919);
    keys.emplace_back(k.Get());
  }
  for (KXInteger i = 0; i < 1000; ++i) d[keys[i]] = i;
  for (auto _ : state) {
    int64_t sum = 0;
    for (std::u16string const& k : keys) sum += d.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_StdUnorderedMapStringLookup);

// Lookups that hit (argument 1) or miss (argument 0): the stored keys are
// below 2^30, the missing ones have bit 30 set.
std::vector<KXInteger> LowKeys() {
  std::vector<KXInteger> keys;
  std::mt19937 random(1);
  for (KXInteger i = 0; i < kKeys; ++i) keys.push_back(static_cast<KXInteger>(random() & 0x3FFFFFFF));
  return keys;
}

void BM_KXTDictionaryGet(benchmark::State& state) {
  std::vector<KXInteger> keys = LowKeys();
  KXTDictionary<KXInteger, KXInteger> d;
  for (KXInteger k : keys) d.Set(k, k);
  KXInteger const flip = state.range(0) ? 0 : 0x40000000;
  for (auto _ : state) {
    int64_t sum = 0;
    int found;
    for (KXInteger k : keys) sum += *d.Get(k | flip, found);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_KXTDictionaryGet)->Arg(1)->Arg(0);

void BM_StdUnorderedMapFind(benchmark::State& state) {
  std::vector<KXInteger> keys = LowKeys();
  std::unordered_map<KXInteger, KXInteger> d;
  for (KXInteger k : keys) d[k] = k;
  KXInteger const flip = state.range(0) ? 0 : 0x40000000;
  for (auto _ : state) {
    int64_t sum = 0;
    for (KXInteger k : keys) {
      auto it = d.find(k | flip);
      sum += it == d.end() ? 0 : it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_StdUnorderedMapFind)->Arg(1)->Arg(0);

// ---------------------------------------------------------------- number text

std::vector<float> RandomFloats() {
  std::vector<float> values;
  std::mt19937 random(2);
  std::uniform_real_distribution<float> dist(-10000.0f, 10000.0f);
  for (int i = 0; i < 1024; ++i) values.push_back(dist(random));
  return values;
}

void BM_FormatExact(benchmark::State& state) {
  std::vector<float> values = RandomFloats();
  size_t i = 0;
  for (auto _ : state) {
    KXString s = KXString::FormatExact(values[i++ & 1023]);
    benchmark::DoNotOptimize(s._buffer);
  }
}
BENCHMARK(BM_FormatExact);

void BM_StdToCharsFloat(benchmark::State& state) {
  std::vector<float> values = RandomFloats();
  size_t i = 0;
  char text[64];
  for (auto _ : state) {
    auto r = std::to_chars(text, text + sizeof text, values[i++ & 1023]);
    benchmark::DoNotOptimize(r.ptr);
  }
}
BENCHMARK(BM_StdToCharsFloat);

void BM_ToDouble(benchmark::State& state) {
  std::vector<KXString> texts;
  for (float f : RandomFloats()) texts.push_back(KXString::FormatExact(f));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(texts[i++ & 1023].ToDouble());
}
BENCHMARK(BM_ToDouble);

// ---------------------------------------------------------------- UTF-8

std::u16string MixedText() {
  std::u16string text;
  std::mt19937 random(3);
  for (int i = 0; i < 10000; ++i) {
    switch (random() % 4) {
      case 0: text += static_cast<char16_t>(0xE0 + random() % 0x20); break;      // accented Latin
      case 1: text += static_cast<char16_t>(0x4E00 + random() % 0x1000); break;  // CJK
      default: text += static_cast<char16_t>(u'a' + random() % 26); break;
    }
  }
  return text;
}

void BM_Utf8Encode(benchmark::State& state) {
  KXString s(MixedText().c_str());
  for (auto _ : state) {
    KXTList<char> bytes;
    s.ToUTF8(bytes);
    benchmark::DoNotOptimize(bytes.items);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.Length() * 2);
}
BENCHMARK(BM_Utf8Encode);

void BM_Utf8Decode(benchmark::State& state) {
  KXTList<char> bytes;
  KXString(MixedText().c_str()).ToUTF8(bytes);
  for (auto _ : state) {
    KXString s = KXString::FromBytes(bytes.items, bytes.count, KXCP_UTF8);
    benchmark::DoNotOptimize(s._buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.count);
}
BENCHMARK(BM_Utf8Decode);

// The same conversions through glibc's iconv, as a reference.
void IconvRun(benchmark::State& state, char const* to, char const* from, char const* in, size_t inBytes,
              size_t outRoom) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  std::vector<char> out(outRoom);
  for (auto _ : state) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t left = inBytes;
    char* dst = out.data();
    size_t room = out.size();
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) state.SkipWithError("iconv failed");
    benchmark::DoNotOptimize(dst);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(inBytes));
  iconv_close(cd);
}

void BM_IconvUtf8Encode(benchmark::State& state) {
  std::u16string text = MixedText();
  IconvRun(state, "UTF-8", "UTF-16LE", reinterpret_cast<char const*>(text.data()), text.size() * 2,
           text.size() * 4);
}
BENCHMARK(BM_IconvUtf8Encode);

void BM_IconvUtf8Decode(benchmark::State& state) {
  KXTList<char> bytes;
  KXString(MixedText().c_str()).ToUTF8(bytes);
  IconvRun(state, "UTF-16LE", "UTF-8", bytes.items, static_cast<size_t>(bytes.count),
           static_cast<size_t>(bytes.count) * 2 + 8);
}
BENCHMARK(BM_IconvUtf8Decode);

}  // namespace
