// The undo record of data-model objects through kxprobe, decoded by an
// independent Python struct reader: its fields in order and its exact
// length, the round trip of its values, and records cut at each field's
// end, which must fail with the reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KXTestKit.h"

namespace {

std::string const kDecoder = std::string(KX_TEST_DATA) + "/model_record.py";

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(SpecificationRecordProbe, RecordDecodesFieldByFieldAndRollsBack) {
  KXTest::TempDir dir;
  KXTest::RunResult record =
      KXTest::Probe({"cl-record", "KXLink", "c1", "uri=file:\u00e9\tx", "targetID=t\\1"});
  ASSERT_EQ(record.status, 0) << record.err;
  std::string path = dir.File("link.rec");
  KXTest::WriteFile(path, record.out);
  KXTest::RunResult decoded = KXTest::Run({"/usr/bin/python3", kDecoder, path});
  ASSERT_EQ(decoded.status, 0) << "python3 (package python3) " << decoded.err;
  std::vector<std::string> fields;
  std::vector<size_t> ends;
  for (std::string const& line : Lines(decoded.out)) {
    if (line.rfind("end ", 0) == 0)
      ends.push_back(std::stoul(line.substr(4)));
    else
      fields.push_back(line);
  }
  std::vector<std::string> const expected = {
      "magic '0x180381'", "version 2", "result 0", "label ''", "id 'c1'", "spare 0", "declarative -1",
      "strings 2", "string targetID 't\\\\1'", "string uri 'file:\u00e9\\tx'", "doubles 0", "definers 0",
      "integers 0", "intlists 0", "stringlists 0", "speclists 0", "duplicated -1", "aggregated -1", "fathers 0"};
  EXPECT_EQ(fields, expected);

  // The object rolled back from the record holds the same values.
  KXTest::RunResult back = KXTest::Probe({"cl-rollback", "KXLink", path});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "ID=c1\ntargetID=t\\\\1\nuri=file:\u00e9\\tx\n");

  // Cut at the end of a field (the next one missing) or inside one: fails.
  ASSERT_FALSE(ends.empty());
  ASSERT_EQ(ends.back(), record.out.size());
  for (size_t cut : {size_t(0), size_t(3), ends[4] - 1, ends[7], ends[9] - 1, ends.back() - 4, ends.back() - 1}) {
    SCOPED_TRACE(cut);
    std::string cutPath = dir.File("cut.rec");
    KXTest::WriteFile(cutPath, record.out.substr(0, cut));
    KXTest::RunResult failed = KXTest::Probe({"cl-rollback", "KXLink", cutPath});
    EXPECT_EQ(failed.status, 1);
    // A short read, or a count announcing more than the bytes left.
    bool reason = failed.err.rfind("error Read.OutOfBound", 0) == 0 ||
                  failed.err.rfind("error KXSpecification_CL.RollbackWithBadCount", 0) == 0;
    EXPECT_TRUE(reason) << failed.err;
  }

  // A version-1 record is refused with the version read.
  std::string old = record.out;
  old[4] = 1;
  KXTest::WriteFile(path, old);
  KXTest::RunResult refused = KXTest::Probe({"cl-rollback", "KXLink", path});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("error KXSpecification_CL.RollbackWithBadVersion 1\n", 0), 0u) << refused.err;
}

/// The decoder's field lines and the offsets at which fields end.
void Decode(std::string const& path, bool value, std::vector<std::string>& fields, std::vector<size_t>& ends) {
  std::vector<std::string> command = {"/usr/bin/python3", kDecoder, path};
  if (value) command.push_back("--value");
  KXTest::RunResult decoded = KXTest::Run(command);
  ASSERT_EQ(decoded.status, 0) << "python3 (package python3) " << decoded.err;
  for (std::string const& line : Lines(decoded.out)) {
    if (line.rfind("end ", 0) == 0)
      ends.push_back(std::stoul(line.substr(4)));
    else
      fields.push_back(line);
  }
}

TEST(SpecificationRecordProbe, ValueRecordsEndWithTheKind) {
  KXTest::TempDir dir;
  struct Case {
    std::vector<std::string> record;
    std::vector<std::string> fields;
    std::string rolledBack;
  };
  Case const cases[] = {
      // A variable with a value in every group its class has.
      {{"cl-record", "KXVariable", "v", "varI=3", "upper=2.5", "varStr=a\tb", "lower=0.1"},
       {"magic '0x180381'", "version 2", "result 0", "label ''", "id 'v'", "spare 0", "declarative -1", "strings 1",
        "string varStr 'a\\tb'", "doubles 2", "double upper '2.5'", "double lower '0.1'", "definers 0",
        "integers 1", "integer varI 3", "intlists 0", "stringlists 0", "speclists 0", "duplicated -1",
        "aggregated -1", "fathers 0", "kind 0"},
       "ID=v\nvarI=3\nupper=2.5\nlower=0.1\nvarStr=a\\tb\n"},
      // A value path: its registered list is written, empty.
      {{"cl-record", "KXValuePath", "p", "path=a->b"},
       {"magic '0x180381'", "version 2", "result 0", "label ''", "id 'p'", "spare 0", "declarative -1", "strings 1",
        "string path 'a->b'", "doubles 0", "definers 0", "integers 0", "intlists 0", "stringlists 0", "speclists 1",
        "speclist Specifications []", "duplicated -1", "aggregated -1", "fathers 0", "kind 0"},
       "ID=p\npath=a->b\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.record[1]);
    KXTest::RunResult record = KXTest::Probe(c.record);
    ASSERT_EQ(record.status, 0) << record.err;
    std::string path = dir.File("value.rec");
    KXTest::WriteFile(path, record.out);
    std::vector<std::string> fields;
    std::vector<size_t> ends;
    Decode(path, true, fields, ends);
    EXPECT_EQ(fields, c.fields);
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back(), record.out.size());
    KXTest::RunResult back = KXTest::Probe({"cl-rollback", c.record[1], path});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, c.rolledBack);

    // Without its kind, or cut inside it, the record fails; cut inside the
    // model object's record, it fails with that record's reason.
    for (size_t cut : {ends.back() - 4, ends.back() - 1, ends[ends.size() - 2] - 1, size_t(5)}) {
      SCOPED_TRACE(cut);
      KXTest::WriteFile(path, record.out.substr(0, cut));
      KXTest::RunResult failed = KXTest::Probe({"cl-rollback", c.record[1], path});
      EXPECT_EQ(failed.status, 1);
      bool reason = failed.err.rfind("error Read.OutOfBound", 0) == 0 ||
                    failed.err.rfind("error KXSpecification_CL.RollbackWithBadCount", 0) == 0;
      EXPECT_TRUE(reason) << failed.err;
    }
  }

  // The golden record of a double constant.
  KXTest::RunResult golden = KXTest::Probe({"cl-record", "KXConstantD", "c1", "value=0.5"});
  ASSERT_EQ(golden.status, 0) << golden.err;
  EXPECT_EQ(golden.out.size(), 92u);
  std::string path = dir.File("golden.rec");
  KXTest::WriteFile(path, golden.out);
  std::vector<std::string> fields;
  std::vector<size_t> ends;
  Decode(path, true, fields, ends);
  std::vector<std::string> const expected = {
      "magic '0x180381'", "version 2", "result 0", "label ''", "id 'c1'", "spare 0", "declarative -1", "strings 0",
      "doubles 1", "double value '0.5'", "definers 0", "integers 0", "intlists 0", "stringlists 0", "speclists 0",
      "duplicated -1", "aggregated -1", "fathers 0", "kind 2"};
  EXPECT_EQ(fields, expected);
}

}  // namespace
