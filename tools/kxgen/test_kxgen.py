#!/usr/bin/env python3
"""Tests of kxgen: its output is reproducible, its inputs are checked with
clear messages, and the schema resources it writes follow their grammar."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import kxgen  # noqa: E402

SCHEMA = os.path.join(ROOT, "schema", "KXDataModel.src.xml")
VOCABULARY = os.path.join(ROOT, "schema", "vocabulary.txt")
GRAMMAR = os.path.join(ROOT, "schema", "KXDataModel.rng")


def read_tree(folder):
    out = {}
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, folder)] = f.read()
    return out


class Generator(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def run_tool(self, schema_text=None, vocabulary_text=None, out="out"):
        schema, vocabulary = SCHEMA, VOCABULARY
        if schema_text is not None:
            schema = os.path.join(self.tmp, "schema.xml")
            with open(schema, "w", encoding="utf-8") as f:
                f.write(schema_text)
        if vocabulary_text is not None:
            vocabulary = os.path.join(self.tmp, "vocabulary.txt")
            with open(vocabulary, "w", encoding="utf-8") as f:
                f.write(vocabulary_text)
        return subprocess.run([sys.executable, os.path.join(HERE, "kxgen.py"), schema, vocabulary,
                               os.path.join(self.tmp, out)], capture_output=True, text=True)

    def test_two_runs_give_identical_bytes(self):
        self.assertEqual(self.run_tool(out="a").returncode, 0)
        self.assertEqual(self.run_tool(out="b").returncode, 0)
        a, b = read_tree(os.path.join(self.tmp, "a")), read_tree(os.path.join(self.tmp, "b"))
        self.assertEqual(sorted(a), sorted(b))
        self.assertGreater(len(a), 8)
        for name in a:
            self.assertEqual(a[name], b[name], name)
            self.assertNotIn(b"\r", a[name], name)

    def test_inputs_are_checked(self):
        with open(SCHEMA, encoding="utf-8") as f:
            good = f.read()
        cases = [
            ("unknown parent", ('<Class name="KXAction" parent="KXSpecification">',
                                '<Class name="KXAction" parent="KXNoSuchParent">'), "unknown parent 'KXNoSuchParent'"),
            ("bad kind word", ('<Property name="oneGeometry" kind="int"', '<Property name="oneGeometry" kind="integer"'),
             "bad kind word 'integer'"),
            ("duplicate property", ('<Property name="material" kind="spec"/>\n  </Class>\n  <Class name="KXAction"',
                                    '<Property name="material" kind="spec"/>\n<Property name="material" kind="spec"/>\n'
                                    '  </Class>\n  <Class name="KXAction"'), "duplicate property 'material'"),
            ("bad type word", ('name="normal" kind="spec" type="Triple"', 'name="normal" kind="spec" type="Vector"'),
             "bad type word 'Vector'"),
            ("missing default", ('<Property name="oneGeometry" kind="int" default="1"/>',
                                 '<Property name="oneGeometry" kind="int"/>'), "needs a default"),
            ("order", ('<Class name="KX2DView"', '<Class name="KZ2DView"'), "ascending order"),
            ("kind clash", ('<Property name="startAngle" kind="double" default="1.5707963267948966"/>\n    '
                            '<Property name="endAngle"', '<Property name="startAngle" kind="string"/>\n    '
                            '<Property name="endAngle"'), "registered as string and as double"),
        ]
        for label, (old, new), message in cases:
            with self.subTest(label):
                self.assertIn(old, good)
                result = self.run_tool(schema_text=good.replace(old, new, 1))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
        result = self.run_tool(vocabulary_text="schema KX_Dot .\nschema KX_Dot ..\n")
        self.assertEqual(result.returncode, 1)
        self.assertIn("duplicate constant KX_Dot", result.stderr)

    def test_flags_and_values_reach_the_resources(self):
        schema = """<Schema>
  <Class name="KXSpecification" parent="KXSpecificationBase" module="KX.Modelling" body="hand"/>
  <Class name="KXThing" parent="KXSpecification" container="Things">
    <Property name="Parts" kind="speclist" aggregated="1" behavior="Out"/>
    <Property name="size" kind="double" default="2" type="DoubleSpec"/>
    <Property name="finish" kind="string" default="matt"><Value>matt</Value><Value>gloss &amp; co</Value></Property>
  </Class>
</Schema>
"""
        self.assertEqual(self.run_tool(schema_text=schema, vocabulary_text="").returncode, 0)
        with open(os.path.join(self.tmp, "out", "resources", "KXDataModel_auto.xml"), encoding="utf-8") as f:
            auto = f.read()
        self.assertIn('<Specification ID="KXThing" container="Things">', auto)
        self.assertIn('<Attribute ID="Part" cardinality="*" type="Specification" aggregated="true" behavior="Out"/>',
                      auto)
        self.assertIn('<Attribute ID="size" type="DoubleSpec" default="2"/>', auto)
        self.assertIn('<Values><Value>matt</Value><Value>gloss &amp; co</Value></Values>', auto)
        self.xmllint(os.path.join(self.tmp, "out", "resources"))

    def test_the_resources_follow_their_grammar(self):
        self.assertEqual(self.run_tool().returncode, 0)
        self.xmllint(os.path.join(self.tmp, "out", "resources"))

    def xmllint(self, folder):
        if shutil.which("xmllint") is None:
            self.fail("xmllint is missing: install the Debian package libxml2-utils")
        for name in ("KXDataModel.xml", "KXDataModel_auto.xml"):
            result = subprocess.run(["xmllint", "--noout", "--relaxng", GRAMMAR, os.path.join(folder, name)],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
