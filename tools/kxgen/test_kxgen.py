#!/usr/bin/env python3
"""Tests of kxgen: its output is reproducible, its inputs are checked with
clear messages, and the schema resources it writes follow their grammar."""

import os
import re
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
            ("duplicate property", ('<Property name="material" kind="spec" mask="2"/>\n  </Class>\n  <Class name="KXAction"',
                                    '<Property name="material" kind="spec" mask="2"/>\n<Property name="material" kind="spec"/>\n'
                                    '  </Class>\n  <Class name="KXAction"'), "duplicate property 'material'"),
            ("bad mask", ('<Property name="material" kind="spec" mask="2"/>', '<Property name="material" kind="spec" mask="two"/>'),
             "bad mask 'two'"),
            ("mask out of range", ('<Property name="material" kind="spec" mask="2"/>',
                                   '<Property name="material" kind="spec" mask="0x80000000"/>'), "is not -1 or a 31-bit set"),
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


FACTORY_TABLE = os.path.join(ROOT, "schema", "factories.src.xml")
SMALL_TABLE = """<Factories>
  <Registry base="KXShape" enum="yes">
    <Row name="KXSquare" module="KX.A"/>
    <Row name="KXLater" module="KX.Unbuilt"/>
    <Row name="KXRound" module="KX.A" header="KXRound.h"/>
    <Row name="KXElsewhere" module="KX.A"/>
    <Row name="KXSquare" module="KX.A"/>
    <Row name="KXNoHeader" module="KX.A"/>
    <Row name="KXDeclaredOnly" module="KX.A"/>
  </Registry>
  <Registry base="KXWidget">
    <Arg type="KXString const&amp;" name="id"/>
    <Arg type="R&lt;KXContainer&gt; const&amp;" name="container"/>
    <Row name="KXButton" module="KX.A"/>
  </Registry>
  <Registry base="KXEngine" returns="KXObject" creator="KXObjectCreate">
    <Row name="KXEngineJS" module="KX.A"/>
  </Registry>
</Factories>
"""
SMALL_HEADERS = {
    "KX.A/Interfaces/KXShape.h": "class KXShape : public KXObject {};\nclass KXWidget {};\n",
    "KX.A/Interfaces/KXSquare.h": "class KXSquare final : public KXShape {\n};\n",
    "KX.A/Interfaces/KXRound.h": "struct KXRound : KXShape { int r; };\n",
    "KX.A/Interfaces/KXDeclaredOnly.h": "class KXDeclaredOnly;\n",
    "KX.A/Interfaces/KXButton.h": "class KXButton : public KXWidget {};\n",
    "KX.A/Sources/KXEngineJS.h": "class KXEngineJS : public KXObject {};\n",
    "KX.B/Interfaces/Other.h": "class KXElsewhere : public KXShape {};\n",
    "KX.Unbuilt/Interfaces/KXLater.h": "class KXLater : public KXShape {};\n",
}


class FactoryGenerator(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        for rel, text in SMALL_HEADERS.items():
            path = os.path.join(self.tmp, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        self.table = os.path.join(self.tmp, "table.xml")
        with open(self.table, "w", encoding="utf-8") as f:
            f.write(SMALL_TABLE)
        # KX.Unbuilt has no sources: it is not passed as a built module.
        self.modules = [f"{m}={os.path.join(self.tmp, 'src', m)}" for m in ("KX.A", "KX.B")]

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def run_tool(self, table=None, out="out", extra=()):
        return subprocess.run([sys.executable, os.path.join(HERE, "kxgen.py"), "factories", table or self.table,
                               os.path.join(self.tmp, out), *extra, *self.modules], capture_output=True, text=True)

    def read(self, name, out="out"):
        with open(os.path.join(self.tmp, out, name), encoding="utf-8") as f:
            return f.read()

    def registrations(self, unit):
        return re.findall(r'\(void\)(\w+)\(KXString\(u"(\w+)"\)', self.read(unit))

    def test_built_rows_register_in_table_order_with_their_repeats(self):
        result = self.run_tool()
        self.assertEqual(result.returncode, 0, result.stderr)
        # Not built module, header without the class, declaration only: absent.
        # The class found in another module's header registers from there.
        self.assertEqual(self.registrations("KXFactories_KX_A.cpp"),
                         [("KXRegisterShape", "KXSquare"), ("KXRegisterShape", "KXRound"),
                          ("KXRegisterShape", "KXSquare"), ("KXRegisterEngine", "KXEngineJS")])
        self.assertEqual(self.registrations("KXFactories_KX_B.cpp"), [("KXRegisterShape", "KXElsewhere")])
        unit = self.read("KXFactories_KX_A.cpp")
        self.assertIn('#include "KXRound.h"', unit)
        self.assertIn('#include "KXEngineJS.h"', unit)
        self.assertIn("KXObject* Create_KXEngine_KXEngineJS() { return new KXEngineJS(); }", unit)
        self.assertEqual(unit.count("Create_KXShape_KXSquare() {"), 1)
        # The widget's creators name a container class that nothing defines.
        self.assertNotIn("KXButton", unit)
        # The order holds every distinct name, built or not.
        source = self.read("KXFactories.cpp")
        order = re.search(r"kOrderKXShape\[\] = \{(.*?)\};", source, re.S).group(1)
        self.assertEqual(re.findall(r'u"(\w+)"', order),
                         ["KXSquare", "KXLater", "KXRound", "KXElsewhere", "KXNoHeader", "KXDeclaredOnly"])
        header = self.read("KXFactories.h")
        self.assertIn("KXWidget* KXWidgetFactory(KXString const& name, KXString const& id, "
                      "R<KXContainer> const& container);", header)
        self.assertIn("int KXShapeFactoryEnum(KXTList<KXString>& names);", header)
        self.assertNotIn("KXWidgetFactoryEnum", header)
        self.assertIn("KXObject* KXEngineFactory(KXString const& name);", header)
        self.assertIn("set(KXFactories_UNITS KX.A KXFactories_KX_A.cpp KX.B KXFactories_KX_B.cpp)",
                      self.read("KXFactories.cmake"))

    def test_the_container_class_once_defined_lets_the_widget_in(self):
        with open(os.path.join(self.tmp, "src", "KX.B", "Interfaces", "KXContainer.h"), "w") as f:
            f.write("class KXContainer : public KXWidget {};\n")
        self.assertEqual(self.run_tool().returncode, 0)
        self.assertIn(("KXRegisterWidget", "KXButton"), self.registrations("KXFactories_KX_A.cpp"))
        self.assertIn("return new KXButton(id, container); }", self.read("KXFactories_KX_A.cpp"))

    def test_two_runs_give_identical_bytes_and_stale_units_go(self):
        self.assertEqual(self.run_tool(out="a", extra=("--probe",)).returncode, 0)
        self.assertEqual(self.run_tool(out="b", extra=("--probe",)).returncode, 0)
        a, b = read_tree(os.path.join(self.tmp, "a")), read_tree(os.path.join(self.tmp, "b"))
        self.assertEqual(a, b)
        self.assertIn("KXFactoriesProbe.cpp", a)
        os.remove(os.path.join(self.tmp, "src", "KX.B", "Interfaces", "Other.h"))
        self.assertEqual(self.run_tool(out="a").returncode, 0)
        self.assertNotIn("KXFactories_KX_B.cpp", os.listdir(os.path.join(self.tmp, "a")))

    def test_contradictory_tables_are_refused(self):
        cases = [
            ("repeat with another module", (None, None),
             "repeats 'KXSquare' of row 1 with another module or header"),
            ("duplicate registry", ('<Registry base="KXWidget">', '<Registry base="KXShape">'), "duplicate registry 'KXShape'"),
            ("bad enum", ('enum="yes"', 'enum="sometimes"'), "enum is 'yes' or 'no'"),
            ("row without module", ('<Row name="KXRound" module="KX.A"', '<Row name="KXRound"'),
             "row 3 needs a class name, a module and a header"),
            ("base without the prefix", ('base="KXEngine"', 'base="Engine"'), "base classes start with KX"),
        ]
        for label, (old, new), message in cases:
            with self.subTest(label):
                if new is None:
                    text = SMALL_TABLE.replace('    <Row name="KXSquare" module="KX.A"/>\n    <Row name="KXNoHeader"',
                                               '    <Row name="KXSquare" module="KX.B"/>\n    <Row name="KXNoHeader"')
                else:
                    self.assertIn(old, SMALL_TABLE)
                    text = SMALL_TABLE.replace(old, new, 1)
                table = os.path.join(self.tmp, "bad.xml")
                with open(table, "w", encoding="utf-8") as f:
                    f.write(text)
                result = self.run_tool(table=table)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)

    def test_the_program_table_holds_every_registry(self):
        registries = kxgen.load_factories(FACTORY_TABLE)
        self.assertEqual(len(registries), 37)
        self.assertEqual(sum(len(r.rows) for r in registries), 778)
        self.assertEqual(sum(1 for r in registries if r.enum), 11)


if __name__ == "__main__":
    unittest.main()
