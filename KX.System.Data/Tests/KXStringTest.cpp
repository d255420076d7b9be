// The UTF-16 string: shared buffers, hashing, comparison, search, editing,
// splitting, localised texts and the zero-terminated text helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "KXLocaleServices.h"
#include "KXString.h"
#include "KXTestText.h"

namespace {


std::vector<std::string> Pieces(KXTList<KXString> const& list) {
  std::vector<std::string> out;
  for (KXString const& s : list) out.push_back(!s ? "(null)" : KXTest::Utf8(s));
  return out;
}

TEST(KXStringTest, EmptyTextsGiveTheNullBuffer) {
  char16_t const empty[] = u"";
  KXString const cases[] = {KXString(), KXString(empty), KXString(static_cast<char16_t const*>(nullptr)),
                            KXString(u"abc", 0), KXString(nullptr, 4), KXString(empty, 3), KXString::Null};
  for (KXString const& s : cases) {
    EXPECT_EQ(s._buffer, nullptr);
    EXPECT_TRUE(!s);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Get()[0], 0);
    EXPECT_EQ(s.GetHash(), 0u);
  }
  KXString assigned(u"x");
  assigned = u"";
  EXPECT_EQ(assigned._buffer, nullptr);
  EXPECT_EQ(KXString(u"abcdef", 3), KXString(u"abc"));
}

TEST(KXStringTest, CopiesShareTheBufferUntilOneWrites) {
  KXString a(u"hello");
  KXString b(a);
  KXString c;
  c = b;
  EXPECT_EQ(a._buffer, b._buffer);
  EXPECT_EQ(a._buffer, c._buffer);
  EXPECT_EQ(a._buffer->refs, 3);

  char16_t* w = b.Write(5);
  w[0] = u'j';
  EXPECT_NE(a._buffer, b._buffer);
  EXPECT_EQ(a, u"hello");
  EXPECT_EQ(c, u"hello");
  EXPECT_EQ(b, u"jello");
  EXPECT_EQ(a._buffer->refs, 2);

  // Write cuts a shared copy to n units and grows a private buffer with
  // zeros; Write(0) changes nothing.
  KXString cut(a);
  cut.Write(2);
  EXPECT_EQ(cut, u"he");
  EXPECT_EQ(a, u"hello");
  KXString::Buffer* before = cut._buffer;
  EXPECT_EQ(cut.Write(0), nullptr);
  EXPECT_EQ(cut._buffer, before);
  char16_t* grown = cut.Write(4);
  EXPECT_EQ(grown[2], 0);
  grown[2] = u'y';
  grown[3] = u'!';
  EXPECT_EQ(cut, u"hey!");
  KXString fresh;
  char16_t* made = fresh.Write(3);
  made[0] = u'a';
  made[1] = u'b';
  made[2] = u'c';
  EXPECT_EQ(fresh, u"abc");

  KXString moved(std::move(a));
  EXPECT_EQ(a._buffer, nullptr);
  EXPECT_EQ(moved, u"hello");
}

TEST(KXStringTest, HashIsCachedAndResetByWrites) {
  struct Case {
    char16_t const* text;
    KXUInteger hash;
  } const cases[] = {
      {u"a", 97u}, {u"ab", 97u * 31u + 98u}, {u"", 0u}, {u"\xFFFF", 0xFFFFu},
      // Wraps at 32 bits: the hash of a long text equals the same computation modulo 2^32.
      {u"the quick brown fox", 0},
  };
  for (Case const& c : cases) {
    KXUInteger expected = c.hash;
    if (!expected) {
      for (char16_t const* p = c.text; *p; ++p) expected = expected * 31u + *p;
    }
    EXPECT_EQ(KXString(c.text).GetHash(), expected) << testing::PrintToString(KXString(c.text));
  }
  KXString a(u"abc");
  KXString b(a);
  KXUInteger h = a.GetHash();
  EXPECT_EQ(b._buffer->hash, h) << "holders of the buffer see the cached hash";
  b.Write(3)[0] = u'x';
  EXPECT_EQ(b._buffer->hash, 0u);
  EXPECT_NE(b.GetHash(), h);
  EXPECT_EQ(b.GetHash(), KXString(u"xbc").GetHash());
}

TEST(KXStringTest, Equality) {
  KXString abc(u"abc"), abc2(u"abc"), abd(u"abd"), null;
  EXPECT_EQ(abc, abc2);
  abc.GetHash();
  EXPECT_EQ(abc, abc2) << "one cached hash";
  abc2.GetHash();
  EXPECT_EQ(abc, abc2) << "both cached";
  abd.GetHash();
  EXPECT_NE(abc, abd);
  EXPECT_NE(abc, abd);
  EXPECT_NE(abc, null);
  EXPECT_NE(null, abc);
  EXPECT_EQ(null, KXString::Null);
  EXPECT_NE(KXString(u"ab"), abc);
  EXPECT_NE(abc, KXString(u"ab"));

  EXPECT_EQ(null, static_cast<char16_t const*>(nullptr));
  EXPECT_EQ(null, u"");
  EXPECT_NE(null, u"a");
  EXPECT_NE(abc, static_cast<char16_t const*>(nullptr));
  EXPECT_EQ(abc, u"abc");
  EXPECT_NE(abc, u"abcd");
  EXPECT_NE(abc, u"ab");
  EXPECT_NE(abc, u"ab");
}

TEST(KXStringTest, CompareIsByUnsignedUnitWithNullFirst) {
  struct Case {
    KXString a, b;
    int result;
  } const cases[] = {
      {KXString(), KXString(u"a"), -1},   {KXString(u"a"), KXString(), 1},
      {KXString(), KXString(), 0},        {KXString(u"a"), KXString(u"ab"), -1},
      {KXString(u"b"), KXString(u"ab"), 1}, {KXString(u"abc"), KXString(u"abc"), 0},
      {KXString(u"B"), KXString(u"a"), -1}, {KXString(u"\xFFFF"), KXString(u"a"), 1},
      {KXString(u"\xD800"), KXString(u"\x7FFF"), 1},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.a.Compare(c.b), c.result) << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    EXPECT_EQ(c.a < c.b, c.result < 0);
  }
}

TEST(KXStringTest, BeginWithAndEndWith) {
  KXString const null, abc(u"abc");
  struct Case {
    KXString s, affix;
    bool begins, ends;
  } const cases[] = {
      {null, null, true, true},
      {null, KXString(u"a"), false, false},
      {abc, null, true, false},
      {abc, KXString(u"a"), true, false},
      {abc, KXString(u"ab"), true, false},
      {abc, KXString(u"bc"), false, true},
      {abc, KXString(u"c"), false, true},
      {abc, abc, true, true},
      {abc, KXString(u"abcd"), false, false},
      {abc, KXString(u"xabc"), false, false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.s.BeginWith(c.affix), c.begins) << testing::PrintToString(c.s) << " begins with " << testing::PrintToString(c.affix);
    EXPECT_EQ(c.s.EndWith(c.affix), c.ends) << testing::PrintToString(c.s) << " ends with " << testing::PrintToString(c.affix);
  }
}

TEST(KXStringTest, FindAndReverseFind) {
  KXString const s(u"abcabc");
  struct Case {
    KXString what;
    KXInteger start, at;
  } const cases[] = {
      {KXString(u"bc"), 0, 1}, {KXString(u"bc"), 2, 4}, {KXString(u"bc"), 5, -1}, {KXString(u"abc"), 1, 3},
      {KXString(u"abcabc"), 0, 0}, {KXString(u"abcabcx"), 0, -1}, {KXString(u"x"), 0, -1},
      {KXString(u"c"), 100, -1}, {KXString(), 3, 0},
  };
  for (Case const& c : cases) EXPECT_EQ(s.Find(c.what, c.start), c.at) << testing::PrintToString(c.what) << " from " << c.start;
  EXPECT_EQ(KXString().Find(KXString(u"a")), -1);

  EXPECT_EQ(s.Find(u'c'), 2);
  EXPECT_EQ(s.Find(u'c', 3), 5);
  EXPECT_EQ(s.Find(u'c', 6), -1);
  EXPECT_EQ(s.Find(u'x'), -1);
  EXPECT_EQ(KXString().Find(u'a'), -1);
  EXPECT_EQ(s.ReverseFind(u'a'), 3);
  EXPECT_EQ(s.ReverseFind(u'x'), -1);
  EXPECT_EQ(KXString().ReverseFind(u'a'), -1);
}

TEST(KXStringTest, SubKXString) {
  KXString const s(u"abcdef");
  struct Case {
    KXInteger start, count;
    char16_t const* result;
  } const cases[] = {
      {0, -1, u"abcdef"}, {2, -1, u"cdef"}, {2, 2, u"cd"}, {4, 10, u"ef"},
      {5, 1, u"f"},       {6, -1, u""},     {9, 1, u""},   {1, 0, u""},
  };
  for (Case const& c : cases) {
    KXString sub = s.SubKXString(c.start, c.count);
    EXPECT_EQ(sub, c.result) << c.start << "," << c.count << ": " << testing::PrintToString(sub);
    if (!*c.result) {
      EXPECT_EQ(sub._buffer, nullptr);
    }
  }
  EXPECT_EQ(s.SubKXString(0)._buffer, s._buffer) << "the whole string shares the buffer";
  EXPECT_TRUE(!KXString().SubKXString(0));
}

TEST(KXStringTest, ReplaceResumesAfterTheInsertedText) {
  struct Case {
    char16_t const *text, *from, *to, *result;
  } const cases[] = {
      {u"aaaa", u"aa", u"a", u"aa"},
      {u"aa", u"a", u"aa", u"aaaa"},
      {u"a.b.c", u".", u"::", u"a::b::c"},
      {u"abc", u"x", u"y", u"abc"},
      {u"abc", u"", u"y", u"abc"},
      {u"abc", u"abc", u"", u""},
      {u"xabcx", u"abc", u"", u"xx"},
      {u"abab", u"ab", u"ba", u"baba"},
      {u"", u"a", u"b", u""},
  };
  for (Case const& c : cases) {
    KXString s(c.text);
    s.Replace(KXString(c.from), KXString(c.to));
    EXPECT_EQ(s, c.result) << testing::PrintToString(KXString(c.text)) << ": " << testing::PrintToString(s);
  }

  KXString shared(u"a-b");
  KXString other(shared);
  shared.Replace(KXString(u"-"), shared);
  EXPECT_EQ(shared, u"aa-bb") << testing::PrintToString(shared);
  EXPECT_EQ(other, u"a-b");
  KXString whole(u"xy");
  whole.Replace(whole, KXString(u"z"));
  EXPECT_EQ(whole, u"z");

  KXString units(u"a/b/c");
  KXString before(units);
  units.Replace(u'/', u'\\');
  EXPECT_EQ(units, u"a\\b\\c");
  EXPECT_EQ(before, u"a/b/c");
  KXString untouched(u"abc");
  KXString::Buffer* buffer = untouched._buffer;
  untouched.Replace(u'x', u'y');
  EXPECT_EQ(untouched._buffer, buffer);
}

TEST(KXStringTest, TrimAndToUpper) {
  struct Case {
    char16_t const *text, *trimmed;
  } const cases[] = {
      {u"  a b \t\n", u"a b"}, {u"\x01\x1F x", u"x"}, {u"x\r\n", u"x"}, {u" \t ", u""}, {u"ab", u"ab"},
      {u"\x21", u"\x21"},
  };
  for (Case const& c : cases) {
    KXString s(c.text);
    s.Trim();
    EXPECT_EQ(s, c.trimmed) << testing::PrintToString(s);
  }
  KXString clean(u"abc");
  KXString::Buffer* buffer = clean._buffer;
  clean.Trim();
  EXPECT_EQ(clean._buffer, buffer) << "nothing to trim keeps the buffer";

  KXString lower(u"az{`AZ\u00e9\u00ff");
  KXString copy(lower);
  lower.ToUpper();
  EXPECT_EQ(lower, u"AZ{`AZ\u00e9\u00ff");
  EXPECT_EQ(copy, u"az{`AZ\u00e9\u00ff");
  KXString upper(u"ABC1");
  buffer = upper._buffer;
  upper.ToUpper();
  EXPECT_EQ(upper._buffer, buffer);
}

TEST(KXStringTest, SplitAtAUnit) {
  struct Case {
    char16_t const* text;
    std::vector<std::string> pieces;
  } const cases[] = {
      {u"a,,b,", {"a", "(null)", "b", "(null)"}},
      {u"", {}},
      {u"abc", {"abc"}},
      {u",", {"(null)", "(null)"}},
      {u",a", {"(null)", "a"}},
  };
  for (Case const& c : cases) {
    KXTList<KXString> out;
    KXString(c.text).Split(out, u',');
    EXPECT_EQ(Pieces(out), c.pieces) << testing::PrintToString(KXString(c.text));
  }
  KXTList<KXString> kept;
  kept.Add(KXString(u"old"));
  KXString(u"x,y").Split(kept, u',');
  EXPECT_EQ(Pieces(kept), (std::vector<std::string>{"old", "x", "y"})) << "the list is not cleared";
}

TEST(KXStringTest, SplitAtAString) {
  struct Case {
    char16_t const *text, *separator;
    std::vector<std::string> pieces;
  } const cases[] = {
      {u"a::b::", u"::", {"a", "b", "(null)"}},
      {u"ab", u"abc", {}},
      {u"", u"::", {}},
      {u"a:::b", u"::", {"a", ":b"}},
      {u"abc", u"", {"abc"}},
      {u"abc", u"abc", {"(null)", "(null)"}},
      {u"xyz", u"::", {"xyz"}},
  };
  for (Case const& c : cases) {
    KXTList<KXString> out;
    KXString(c.text).Split(out, KXString(c.separator));
    EXPECT_EQ(Pieces(out), c.pieces) << testing::PrintToString(KXString(c.text)) << " at " << testing::PrintToString(KXString(c.separator));
  }
}

TEST(KXStringTest, Append) {
  KXString s;
  KXString part(u"ab");
  s += part;
  EXPECT_EQ(s._buffer, part._buffer) << "appending to a null string shares the buffer";
  s += u"cd";
  EXPECT_EQ(s, u"abcd");
  EXPECT_EQ(part, u"ab");
  s += s;
  EXPECT_EQ(s, u"abcdabcd");
  s += s.Get() + 6;
  EXPECT_EQ(s, u"abcdabcdcd") << "appending a text that points into the string itself";
  s += u'!';
  s += KXString();
  s += u"";
  EXPECT_EQ(s, u"abcdabcdcd!");
  KXString null;
  null += u"xy";
  EXPECT_EQ(null, u"xy");

  EXPECT_EQ(KXString(u"a") + KXString(u"b"), u"ab");
  EXPECT_EQ(KXString(u"a") + u"b", u"ab");
  EXPECT_EQ(u"a" + KXString(u"b"), u"ab");
  EXPECT_TRUE(!(KXString() + KXString()));
}

TEST(KXStringTest, RandomEditsAgreeWithStdU16String) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> unit(1, 4);  // a small alphabet makes matches likely
  for (int round = 0; round < 2000; ++round) {
    std::u16string model;
    int n = static_cast<int>(random() % 40);
    for (int i = 0; i < n; ++i) model += static_cast<char16_t>(u'a' + unit(random) - 1);
    std::u16string from, to;
    for (int i = 0, m = 1 + static_cast<int>(random() % 3); i < m; ++i) from += static_cast<char16_t>(u'a' + unit(random) - 1);
    for (int i = 0, m = static_cast<int>(random() % 3); i < m; ++i) to += static_cast<char16_t>(u'a' + unit(random) - 1);

    KXString s(model.c_str());
    KXString copy(s);
    EXPECT_EQ(s.Find(KXString(from.c_str())), static_cast<KXInteger>(static_cast<int>(model.find(from))));
    s.Replace(KXString(from.c_str()), KXString(to.c_str()));
    std::u16string expected;
    for (size_t pos = 0;;) {
      size_t at = model.find(from, pos);
      if (at == std::u16string::npos) {
        expected += model.substr(pos);
        break;
      }
      expected += model.substr(pos, at - pos) + to;
      pos = at + from.size();
    }
    ASSERT_EQ(s, expected.c_str()) << testing::PrintToString(KXString(model.c_str()));
    ASSERT_EQ(copy, model.c_str());
    ASSERT_EQ(s.Length(), static_cast<KXInteger>(expected.size()));
  }
}

TEST(KXStringTest, LocalisedTexts) {
  KXStringDictionary& dico = KXLocaleServices::GetDico(KXString(u"KXStringTest"));
  dico.Set(KXString(u"Hello"), KXString(u"Bonjour"));
  dico.Set(KXString(u"Blank"), KXString());
  KXString const dicoName(u"KXStringTest"), fallback(u"fallback");
  KXString const hello(u"Hello"), blank(u"Blank"), missing(u"Missing");
  EXPECT_EQ(KXString::GetNLS(dicoName, hello, fallback), u"Bonjour");
  EXPECT_EQ(&KXString::GetNLS(dicoName, missing, fallback), &fallback);
  EXPECT_EQ(&KXString::GetNLS(dicoName, blank, fallback), &fallback) << "an empty text counts as missing";
  EXPECT_EQ(&KXString::GetNLS(dicoName, missing), &missing);
  EXPECT_EQ(&KXString::GetNLS(KXString(u"KXStringTestNone"), hello), &hello);
}

TEST(KXStringTest, ZeroTerminatedTextHelpers) {
  EXPECT_EQ(KXwcslen(nullptr), 0);
  EXPECT_EQ(KXwcslen(u""), 0);
  EXPECT_EQ(KXwcslen(u"abc"), 3);

  struct Case {
    char16_t const *a, *b;
    KXInteger n;
    int result;
  } const cases[] = {
      {u"abc", u"abd", 0, 0},       {nullptr, nullptr, 5, 0},  {nullptr, u"a", 5, -1}, {u"a", nullptr, 5, 1},
      {u"abc", u"abd", 2, 0},       {u"abc", u"abd", 3, -1},   {u"abd", u"abc", 3, 1}, {u"ab", u"ab", 10, 0},
      {u"ab", u"abc", 10, -1},      {u"\xFFFF", u"a", 1, 1},   {u"", u"", 4, 0},
  };
  for (Case const& c : cases) EXPECT_EQ(KXwcsncmp(c.a, c.b, c.n), c.result) << c.n;

  EXPECT_EQ(KXwcsdup(nullptr), nullptr);
  char16_t* copy = KXwcsdup(u"xyz");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(KXwcsncmp(copy, u"xyz", 4), 0);
  EXPECT_EQ(copy[3], 0);
  std::free(copy);
}

}  // namespace
