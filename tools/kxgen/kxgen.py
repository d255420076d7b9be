#!/usr/bin/env python3
"""kxgen: generates the data-model schema code and resources.

Reads the schema (schema/KXDataModel.src.xml: every registered class in
registration order with its own properties in their order of filing) and the
model vocabulary (schema/vocabulary.txt), checks them, and writes into an
output folder of the build tree:

  modelling/KXModellingSchema.h    members of the hand-written core classes
  modelling/KXModellingSchema.cpp  their descriptors, default getters and
                                   registration functions
  modelling/KXVocabulary.h/.cpp    the vocabulary constants
  datamodel/KXDataModelClasses.h   the generated classes
  datamodel/KXDataModelClassesN.cpp  their bodies, a few units
  datamodel/KXDataModelRegistration.cpp  registration functions, the class
                                   list, the start-up registration, the
                                   creator table and KXMain
  grammar/KXModelElements.rng       a RELAX NG grammar of the model objects'
                                   XML elements, for tests
  resources/KXDataModel.xml, resources/KXDataModel_auto.xml

Output is deterministic (input order, LF, no time stamps).
Standard library only. Each output kind has its own emitter; new inputs and
emitters are added beside them.

Usage: kxgen.py SCHEMA VOCABULARY OUTDIR [RESOURCEDIR] [--factories TABLE]
(the two resources go to RESOURCEDIR when it is given; with the factory
table, the classes registered for creation by name are the rows of its
model-object registry, else every class that can be made)

The class-factory registries come from their own table
(schema/factories.src.xml, described at its top):

  kxgen.py factories TABLE OUTDIR [--name NAME] [--probe] MODULE=DIR...

writes OUTDIR/NAME.h and NAME.cpp (the registries; NAME is KXFactories by
default), one OUTDIR/NAME_<module>.cpp per built module that holds classes
of the table (their creators and registration), OUTDIR/NAME.cmake (the list
of those units for CMake) and, with --probe, OUTDIR/NAMEProbe.cpp (kxprobe's
view of every registry). MODULE=DIR names each built module and its folder.
Files whose text is unchanged are left alone.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

KINDS = ("int", "double", "string", "spec", "intlist", "doublelist", "stringlist", "speclist")
SINGLE = ("int", "double", "string", "spec")
CPP_VALUE = {"int": "int", "double": "double", "string": "KXString", "spec": "R<KXSpecificationBase>"}
CPP_DEFAULT = {"int": "int", "double": "double", "string": "KXString", "spec": "R<KXSpecification>"}
LIST_VALUE = {"intlist": "int", "doublelist": "double", "stringlist": "KXString", "speclist": "R<KXSpecificationBase>"}
SCHEMA_TYPE = {"int": "Integer", "double": "Double", "string": "String", "spec": "Specification",
               "stringlist": "String", "speclist": "Specification", "intlist": "Integer", "doublelist": "Double"}
TYPE_WORDS = ("Double", "DoubleSpec", "Specification", "Triple")
BODIES = ("hand", "stub", "none")
BEHAVIORS = ("", "Neutral", "Out")
CPP_KEYWORDS = {"template", "default", "delete", "new", "class", "union", "operator", "register", "this",
                "private", "public", "protected", "friend", "virtual", "auto", "export", "module", "import"}
ROOT_PARENT = "KXSpecificationBase"
# Operations that the abstract hand-written bases leave to their classes; a
# stub derived from them answers with nothing (no value, no other target).
STUB_HOOKS = {
    "KXValue": ["KXString EvalString() override { return KXString(); }",
                "double EvalDouble() override { return 0; }"],
    "KXLinkBase": ["R<KXLinkBase> GetLink(R<KXDocument> const&) const override { return R<KXLinkBase>(this); }",
                   "[[nodiscard]] int UpdateLink(int& changed) override { changed = 0; return 0; }"],
    "KXLinkExternal": ["int _overrideTargetID() override { return 0; }"],
}
# Members that a generated class carries until its subsystem writes it by
# hand. A wall's changes also mark its walls' junctions out of date: its
# invalidation adds 0x1000 to every mask (0 too, which stays 0x1000 there).
NAMING = ("void GetNewName() override {{ KXNameNew(GetClassType(), _{0}Counter_, *this); }}",
          "inline static int _{0}Counter_ = 0;")
MATERIALS = "void GetMaterials(KXTList<R<KXSpecification>>& materials) const { KXMaterialsAddSelf(*this, materials); }"
# Classes constructed only from an integer.
INT_CONSTRUCTED = ("KXLinkCatalog", "KXLinkCatalogQuery")
OWN_MEMBERS = {
    "KXWall": ["int GetInvalidationType(int type) const override { return type == -1 ? -1 : type + 0x1000; }"],
    # The six classes that name their new objects: each its own counter.
    **{c: [line.format(c) for line in NAMING] for c in (
        "KXConstraint", "KXVisit3D", "KXKitchenLeg", "KXModularStorageCountertop", "KXKitchenHandle",
        "KXKitchenRange")},
    # The building materials: no material of their own in the base; the
    # material's own references, not their defaults, in the material.
    "KXBuildingMaterialBase": ["virtual R<KXSpecification> GetMaterial2D() const { return R<KXSpecification>(); }",
                               "virtual R<KXSpecification> GetMaterial3D() const { return R<KXSpecification>(); }"],
    "KXBuildingMaterial": ["R<KXSpecification> GetMaterial2D() const override { return Getmaterial2D(); }",
                           "R<KXSpecification> GetMaterial3D() const override { return Getmaterial3D(); }"],
    "KXBuildingMaterialThickness": ["double GetThickness() const { return Getthickness(); }", MATERIALS],
    "KXBuildingMaterialExtrusion": ["double GetThickness() const { return 0.0; }", MATERIALS],
    "KXBuildingMaterialBeam": ["double GetThickness() const { return 0.0; }", MATERIALS],
    "KXBuildingMaterialGeometry": ["double GetThickness() const { return 0.0; }", MATERIALS],
    # The catalogue links are made with an integer whose meaning belongs to the
    # catalogue's classes; the creators pass 0.
    **{c: [f"explicit {c}(int /*kind*/) {{}}"] for c in INT_CONSTRUCTED},
    # What the constraint components override.
    "KXConstraintComponent": ["virtual R<KXConstraint> GetLinkedConstraint(int) const { return R<KXConstraint>(); }",
                              "virtual R<KXSpecification> GetComponent(int) const { return R<KXSpecification>(); }"],
}
# The header of each hand-written class of the core.
HAND_HEADERS = {
    "KXSpecification": "KXModelObject.h", "KXAttWithData": "KXAttWithData.h", "KXAttWithDataSpec": "KXAttWithData.h",
    "KXAttWithDataString": "KXAttWithData.h", "KXAttWithDataInteger": "KXAttWithData.h",
    "KXAttWithDataDouble": "KXAttWithData.h", "KXContainer": "KXContainer.h", "KXLinkBase": "KXLinkBase.h",
    "KXValue": "KXValue.h", "KXVariable": "KXVariable.h", "KXMathFactory": "KXMathFactory.h",
    "KXSpecPath": "KXSpecPath.h", "KXLinkExternal": "KXLinkExternal.h", "KXLinkManager": "KXLinkManager.h", "KXTriple": "KXTriple.h", "KXValuePath": "KXValuePath.h",
    "KXConstantI": "KXConstant.h", "KXConstantD": "KXConstant.h", "KXConstantS": "KXConstant.h",
    "KXExpression": "KXExpression.h", "KXOption": "KXOption.h", "KXOptionDouble": "KXOption.h",
    "KXOptionInt": "KXOption.h", "KXOptionSpec": "KXOption.h", "KXOptionString": "KXOption.h",
    "KXSpecSetBase": "KXSpecSet.h", "KXSpecSet": "KXSpecSet.h", "KXSpecSetFilter": "KXSpecSet.h",
    "KXSpecSetFiltered": "KXSpecSet.h", "KXSpecSemantic": "KXSpecSemantic.h", "KXSpecTopo": "KXSpecTopo.h",
    "KXSurfaceType": "KXSurfaceType.h",
}
CHUNKS = 3  # units the class bodies are spread over


class SchemaError(Exception):
    pass


class Prop:
    def __init__(self, cls, e, index):
        self.cls = cls
        self.name = e.get("name", "")
        self.kind = e.get("kind", "")
        self.default = e.get("default")
        self.aggregated = e.get("aggregated", "") in ("1", "true")
        self.behavior = e.get("behavior", "")
        self.type = e.get("type", "")
        self.rebind = e.get("rebind", "")  # a descendant whose own member this filing names
        self.values = [v.text or "" for v in e.findall("Value")]
        where = f"{cls.name}: property {index + 1} '{self.name}'"
        # The invalidation a change raises on the object: a bit set, or -1 for none.
        mask = e.get("mask", "1")
        try:
            self.mask = int(mask, 0)
        except ValueError:
            raise SchemaError(f"{where}: bad mask '{mask}'")
        if not -1 <= self.mask <= 0x7FFFFFFF:
            raise SchemaError(f"{where}: mask '{mask}' is not -1 or a 31-bit set")
        self.mask_text = hex(self.mask) if self.mask >= 16 else str(self.mask)
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", self.name):
            raise SchemaError(f"{where}: bad property name")
        if self.kind not in KINDS:
            raise SchemaError(f"{where}: bad kind word '{self.kind}' (one of {', '.join(KINDS)})")
        if self.type and self.type not in TYPE_WORDS:
            raise SchemaError(f"{where}: bad type word '{self.type}' (one of {', '.join(TYPE_WORDS)})")
        if self.behavior not in BEHAVIORS:
            raise SchemaError(f"{where}: bad behavior '{self.behavior}'")
        if self.kind in ("int", "double"):
            if self.default is None:
                raise SchemaError(f"{where}: an integer or double property needs a default")
            try:
                int(self.default) if self.kind == "int" else float(self.default)
            except ValueError:
                raise SchemaError(f"{where}: bad default '{self.default}'")
        elif self.default is not None and self.kind != "string":
            raise SchemaError(f"{where}: only integer, double and string properties take a default")
        self.member = self.name + "_" if self.name in CPP_KEYWORDS else self.name
        self.redeclared = False  # set when a C++ base class has the member already

    @property
    def single(self):
        return self.kind in SINGLE


class Cls:
    def __init__(self, e, index):
        self.name = e.get("name", "")
        self.parent = e.get("parent", "")
        self.base = e.get("base", self.parent)
        self.module = e.get("module", "KX.DataModel")
        self.body = e.get("body", "stub")
        self.abstract = e.get("abstract", "") in ("1", "true")
        self.container = e.get("container", "")
        where = f"class {index + 1} '{self.name}'"
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", self.name):
            raise SchemaError(f"{where}: bad class name")
        if self.body not in BODIES:
            raise SchemaError(f"{where}: bad body '{self.body}' (one of {', '.join(BODIES)})")
        if self.body == "hand" and self.name not in HAND_HEADERS:
            raise SchemaError(f"{where}: no header known for the hand-written class")
        self.props = []
        seen = set()
        for i, p in enumerate(e.findall("Property")):
            prop = Prop(self, p, i)
            if prop.name in seen:
                raise SchemaError(f"{self.name}: duplicate property '{prop.name}'")
            seen.add(prop.name)
            self.props.append(prop)
        self.overrides = []
        for o in e.findall("Override"):
            self.overrides.append((o.get("name", ""), o.get("default", "")))
        self.index = index

    @property
    def creatable(self):
        return self.body != "none" and not self.abstract


def load(schema_path, vocabulary_path):
    try:
        root = ET.parse(schema_path).getroot()
    except (OSError, ET.ParseError) as error:
        raise SchemaError(f"{schema_path}: {error}")
    classes = [Cls(e, i) for i, e in enumerate(root.findall("Class"))]
    by_name = {}
    for c in classes:
        if c.name in by_name:
            raise SchemaError(f"duplicate class '{c.name}'")
        by_name[c.name] = c
    names = [c.name for c in classes]
    if names != sorted(names, key=lambda s: [ord(ch) for ch in s]):
        raise SchemaError("classes are not in ascending order of name by character code")
    for c in classes:
        for ref, what in ((c.parent, "parent"), (c.base, "base")):
            if ref != ROOT_PARENT and ref not in by_name:
                raise SchemaError(f"{c.name}: unknown {what} '{ref}'")
    # Every chain must reach the root without a loop.
    for c in classes:
        seen, cur = set(), c
        while cur.parent != ROOT_PARENT:
            if cur.name in seen:
                raise SchemaError(f"{c.name}: its parents loop")
            seen.add(cur.name)
            cur = by_name[cur.parent]
        seen, cur = set(), c
        while cur.base != ROOT_PARENT:
            if cur.name in seen:
                raise SchemaError(f"{c.name}: its bases loop")
            seen.add(cur.name)
            cur = by_name[cur.base]
    for c in classes:
        for name, value in c.overrides:
            owner = find_in_bases(by_name, c, name, include_self=False)
            if owner is None:
                raise SchemaError(f"{c.name}: override of '{name}', which no base class registers")
        for p in c.props:
            owner = find_in_bases(by_name, c, p.name, include_self=False)
            if owner is not None:
                if owner.kind != p.kind:
                    raise SchemaError(f"{c.name}: '{p.name}' registered as {p.kind} and as {owner.kind} by {owner.cls.name}")
                p.redeclared = True
                p.inherited = owner
            if p.rebind and p.rebind not in by_name:
                raise SchemaError(f"{c.name}: '{p.name}' rebinds to unknown class '{p.rebind}'")
    vocabulary = []
    names_seen = set()
    with open(vocabulary_path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split(" ", 2)
            if len(parts) != 3 or parts[0] not in ("schema", "model") or not re.fullmatch(r"KX_\w+", parts[1]):
                raise SchemaError(f"{vocabulary_path}:{number}: expected 'schema|model KX_NAME TEXT'")
            if parts[1] in names_seen:
                raise SchemaError(f"{vocabulary_path}:{number}: duplicate constant {parts[1]}")
            names_seen.add(parts[1])
            vocabulary.append(tuple(parts))
    return classes, by_name, vocabulary


def find_in_bases(by_name, c, name, include_self):
    cur = c if include_self else (by_name.get(c.base))
    while cur is not None:
        for p in cur.props:
            if p.name == name:
                return p
        cur = by_name.get(cur.base)
    return None


def chain(by_name, c):
    """The class and its type-record ancestors, the class first."""
    out = [c]
    while out[-1].parent != ROOT_PARENT:
        out.append(by_name[out[-1].parent])
    return out


def base_chain(by_name, c):
    out = [c]
    while out[-1].base != ROOT_PARENT:
        out.append(by_name[out[-1].base])
    return out


def u(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def cpp_number(kind, text):
    if kind == "int":
        value = int(text)
        return str(value) if value != -2147483648 else "(-2147483647 - 1)"
    value = float(text)
    r = repr(value)
    if "e" in r or "." in r or "inf" in r or "nan" in r:
        return r
    return r + ".0"


# ---------------------------------------------------------------- members

def member_lines(by_name, c):
    """Declarations inside the class body of c."""
    out = []
    for p in c.props:
        if p.single:
            vt, dt = CPP_VALUE[p.kind], CPP_DEFAULT[p.kind]
            if not p.redeclared:
                out.append(f"KXSpecificationProperty<{vt}>::KXInstance {p.member};")
            out.append(f"static KXSpecificationProperty<{vt}> const {p.name}Property;")
            if p.kind == "spec":
                out.append(f"R<KXSpecification> Get{p.name}Default() const {{ return R<KXSpecification>(); }}")
            else:
                out.append(f"{dt} Get{p.name}Default() const {{ return _Get{p.name}Default(); }}")
                if not p.redeclared:
                    out.append(f"virtual {dt} _Get{p.name}Default() const;")
                elif p.default is not None and c.body != "none":
                    out.append(f"{dt} _Get{p.name}Default() const override;")
            if not p.redeclared:
                if p.kind == "spec":
                    out.append(f"R<KXSpecification> Get{p.name}() const;")
                    out.append(f"unsigned int Set{p.name}(R<KXSpecification> const& value, int definedBy = 0);")
                else:
                    out.append(f"{dt} Get{p.name}() const;")
                    out.append(f"unsigned int Set{p.name}({dt} const& value, int definedBy = 0);")
        else:
            vt = LIST_VALUE[p.kind]
            if not p.redeclared:
                out.append(f"KXSpecificationPropertyList<{vt}>::KXInstance {p.member};")
            out.append(f"static KXSpecificationPropertyList<{vt}> const {p.name}Property;")
    for name, value in c.overrides:
        q = find_in_bases(by_name, c, name, include_self=False)
        out.append(f"{CPP_DEFAULT[q.kind]} _Get{name}Default() const override;")
    return out


def body_lines(by_name, c):
    """Definitions of descriptors, default getters and typed accessors."""
    out = []
    for p in c.props:
        member = p.inherited.member if p.redeclared else p.member
        access = f"Access_{c.name}_{p.name}"
        template = "KXSpecificationProperty" if p.single else "KXSpecificationPropertyList"
        value = CPP_VALUE[p.kind] if p.single else LIST_VALUE[p.kind]
        out.append(f"static {template}<{value}>::KXInstance& {access}(KXSpecificationBase& object) {{\n"
                   f"  return static_cast<{c.name}&>(object).{member};\n}}")
        if p.single:
            vt, dt = CPP_VALUE[p.kind], CPP_DEFAULT[p.kind]
            call = f"Default_{c.name}_{p.name}"
            out.append(f"static {dt} {call}(KXSpecificationBase const& object) {{\n"
                       f"  return static_cast<{c.name} const&>(object).Get{p.name}Default();\n}}")
            out.append(f"constinit KXSpecificationProperty<{vt}> const {c.name}::{p.name}Property(&{access}, "
                       f"{p.mask_text}, &{call});")
            if p.kind != "spec":
                if not p.redeclared or (p.default is not None and c.body != "none"):
                    value = p.default if p.default is not None else ""
                    ret = u(value) if p.kind == "string" else cpp_number(p.kind, value)
                    ret = f"KXString({ret})" if p.kind == "string" else ret
                    out.append(f"{dt} {c.name}::_Get{p.name}Default() const {{ return {ret}; }}")
            if not p.redeclared:
                if p.kind == "spec":
                    out.append(f"R<KXSpecification> {c.name}::Get{p.name}() const {{\n"
                               f"  R<KXSpecificationBase> found;\n"
                               f"  if (this->{p.member}.GetSpecIFP_TargetIfNecessary_CheckIfActivated(found)) return R<KXSpecification>();\n"
                               f"  R<KXSpecification> result;\n  result.SafeSet(found.GetObject());\n  return result;\n}}")
                    out.append(f"unsigned int {c.name}::Set{p.name}(R<KXSpecification> const& newValue, int code) {{\n"
                               f"  return _SetSpecManagingLink<R<KXSpecificationBase>>(this->{p.member}, newValue, 0, "
                               f"{1 if p.aggregated else 0}, {p.name}Property.GetInvalidationType(), code);\n}}")
                else:
                    out.append(f"{dt} {c.name}::Get{p.name}() const {{\n"
                               f"  {dt} stored;\n"
                               f"  if (this->{p.member}.IsDefined() && this->{p.member}.GetValue(stored) == 0) return stored;\n"
                               f"  return _Get{p.name}Default();\n}}")
                    out.append(f"unsigned int {c.name}::Set{p.name}({dt} const& newValue, int code) {{\n"
                               f"  return _SetDataWithDefinedBy<{vt}>(this->{p.member}, newValue, "
                               f"{p.name}Property.GetInvalidationType(), code);\n}}")
        else:
            vt = LIST_VALUE[p.kind]
            out.append(f"constinit KXSpecificationPropertyList<{vt}> const {c.name}::{p.name}Property(&{access}, "
                       f"{p.mask_text});")
    for name, value in c.overrides:
        q = find_in_bases(by_name, c, name, include_self=False)
        ret = f"KXString({u(value)})" if q.kind == "string" else cpp_number(q.kind, value)
        out.append(f"{CPP_DEFAULT[q.kind]} {c.name}::_Get{name}Default() const {{ return {ret}; }}")
    return out


def register_function(by_name, c):
    param = "type" if c.props else "/*type*/"
    lines = [f"void Register_{c.name}_Callbacks(KXType const& {param}) {{"]
    if c.props:
        lines.append("  KXSpecificationIntrospector& introspector = KXSpecificationIntrospector::Instance();")
    for p in c.props:
        if p.rebind:
            other = by_name[p.rebind]
            lines.append(f"  if (&type == &{other.name}::GetClassType())\n"
                         f"    introspector.AddProperty(type, KXString({u(p.name)}), {other.name}::{p.name}Property);\n"
                         f"  else\n  ")
            lines[-1] = lines[-1] + f"  introspector.AddProperty(type, KXString({u(p.name)}), {c.name}::{p.name}Property);"
        else:
            lines.append(f"  introspector.AddProperty(type, KXString({u(p.name)}), {c.name}::{p.name}Property);")
    lines.append("}")
    return "\n".join(lines)


# ---------------------------------------------------------------- emitters

HEADER_NOTE = "// Generated by tools/kxgen/kxgen.py from schema/; do not edit.\n"


def emit_modelling_header(classes, by_name):
    out = [HEADER_NOTE, "#pragma once\n",
           "// The schema's members of the hand-written core classes: each class body\n"
           "// holds KX_SCHEMA_MEMBERS(Class).\n",
           "#define KX_SCHEMA_MEMBERS(C) KX_SCHEMA_MEMBERS_##C\n"]
    for c in classes:
        if c.body != "hand":
            continue
        lines = member_lines(by_name, c)
        out.append(f"#define KX_SCHEMA_MEMBERS_{c.name} \\\n public: \\\n" +
                   "".join(f"  {line} \\\n" for line in lines) + "\n")
    out.append("class KXType;\n")
    for c in classes:
        if c.body == "hand":
            out.append(f"void Register_{c.name}_Callbacks(KXType const& type);\n")
    return "".join(out)


def emit_modelling_source(classes, by_name):
    headers = sorted({HAND_HEADERS[c.name] for c in classes if c.body == "hand"})
    out = [HEADER_NOTE, "// Descriptors, default getters, typed accessors and registration functions\n"
           "// of the hand-written core classes.\n\n"]
    out += [f'#include "{h}"\n' for h in headers]
    out.append('#include "KXModelObjectIntrospector.h"\n\n')
    for c in classes:
        if c.body != "hand":
            continue
        out.append(f"// {c.name}\n")
        out.append("\n".join(body_lines(by_name, c)) + "\n")
        out.append(register_function(by_name, c) + "\n\n")
    return "".join(out)


def generated_order(classes, by_name):
    """Generated classes with every generated base before its derived classes."""
    done, order = set(), []

    def visit(c):
        if c.name in done or c.body == "hand":
            return
        if c.base in by_name:
            visit(by_name[c.base])
        done.add(c.name)
        order.append(c)

    for c in classes:
        visit(c)
    return order


def emit_datamodel_header(classes, by_name):
    headers = sorted({HAND_HEADERS[c.name] for c in classes if c.body == "hand"})
    out = [HEADER_NOTE, "#pragma once\n",
           "// The data-model classes whose members the schema generates. A class whose\n"
           "// subsystem is not built yet is a stub: it holds and files its data, and its\n"
           "// build does nothing.\n\n"]
    out += [f'#include "{h}"\n' for h in headers]
    out.append("\nclass KXDocument;\n\n")
    out.append("/// Gives a new object of a naming class its label: the localised text of\n"
               "/// the class's name, \".\" and the class's counter, made free in the current\n"
               "/// document (KXFindName).\n"
               "void KXNameNew(KXType const& type, int& counter, KXSpecification& object);\n"
               "/// Appends the material itself to the list.\n"
               "void KXMaterialsAddSelf(KXSpecification const& material, KXTList<R<KXSpecification>>& materials);\n\n")
    for c in generated_order(classes, by_name):
        out.append(f"class {c.name} : public {c.base} {{\n  KX_DECLARE_TYPE()\n\n public:\n")
        for line in member_lines(by_name, c):
            out.append(f"  {line}\n")
        if c.base in by_name and by_name[c.base].body == "hand":
            for k in base_chain(by_name, by_name[c.base]):
                for line in STUB_HOOKS.get(k.name, []):
                    out.append(f"  {line}\n")
        for line in OWN_MEMBERS.get(c.name, []):
            out.append(f"  {line}\n")
        out.append("};\n\n")
    for c in classes:
        if c.body != "hand":
            out.append(f"void Register_{c.name}_Callbacks(KXType const& type);\n")
    return "".join(out)


def emit_datamodel_sources(classes, by_name):
    order = generated_order(classes, by_name)
    units = []
    size = (len(order) + CHUNKS - 1) // CHUNKS
    for i in range(CHUNKS):
        part = order[i * size:(i + 1) * size]
        out = [HEADER_NOTE, '#include "KXDataModelClasses.h"\n', '#include "KXModelObjectIntrospector.h"\n\n']
        for c in part:
            out.append(f"// {c.name}\nKX_DEFINE_TYPE({c.name}, {c.parent})\n")
            out.append("\n".join(body_lines(by_name, c)) + "\n")
            out.append(register_function(by_name, c) + "\n\n")
        units.append("".join(out))
    return units


def emit_registration(classes, by_name, registrations=None):
    """registrations: the names the model-object registry registers, in
    order (every class that can be made when None)."""
    out = [HEADER_NOTE,
           "// The registered class list, the start-up registration that fills the\n"
           "// introspector from it, the creator table of the classes that can be made\n"
           "// by name, and KXMain.\n\n",
           '#include "KXDataModel.h"\n#include "KXDataModelClasses.h"\n#include "KXFactories.h"\n'
           '#include "KXMain.h"\n#include "KXModellingSchema.h"\n#include "KXModelObjectIntrospector.h"\n\n',
           "namespace {\n\n"]
    for c in classes:
        if c.creatable:
            arg = "(0)" if c.name in INT_CONSTRUCTED else ""
            out.append(f"KXSpecification* Create_{c.name}() {{ return new {c.name}{arg}; }}\n")
    out.append("\n}  // namespace\n\n")
    out.append("KXDataModelClass const kKXDataModelClasses[] = {\n")
    for c in classes:
        create = f"&Create_{c.name}" if c.creatable else "nullptr"
        out.append(f"    {{{u(c.name)}, &{c.name}::GetClassType, &Register_{c.name}_Callbacks, {create}}},\n")
    out.append("};\n")
    out.append(f"int const kKXDataModelClassCount = {len(classes)};\n\n")
    out.append("""void InitCallbackRegistrationMethod() {
  KXSpecificationIntrospector& introspector = KXSpecificationIntrospector::Instance();
  for (KXDataModelClass const& c : kKXDataModelClasses) introspector.RegisterSpecification(c.type());
  KXTDictionary<KXPointer, KXRegisterPropertiesFunction> table;
  for (KXDataModelClass const& c : kKXDataModelClasses) table.Set(KXPointer(&c.type()), c.registerProperties);
  for (KXDataModelClass const& c : kKXDataModelClasses) RegisterThisType(c.type(), table);
}

int KXMain(KXTList<KXString> const& commandLine) { return KXMainApp(commandLine); }

namespace {

// The classes that can be made by name join the model object factory, and
// the schema's registration becomes the one the start-up runs.
int RegisterDataModel() {
""")
    if registrations is None:
        out.append("  for (KXDataModelClass const& c : kKXDataModelClasses)\n"
                   "    if (c.create) KXRegisterSpecification(KXString(c.name), c.create);\n")
    else:
        out.append("  // The model-object registry's rows, in order, repeats included.\n")
        for name in registrations:
            if name in by_name and by_name[name].creatable:
                out.append(f"  (void)KXRegisterSpecification(KXString({u(name)}), &Create_{name});\n")
    out.append("""  KXSpecification::SetDataModelRegistration(&InitCallbackRegistrationMethod);
  return 0;
}
int const registered = RegisterDataModel();

}  // namespace
""")
    return "".join(out)


def emit_vocabulary_header(vocabulary):
    out = [HEADER_NOTE, "#pragma once\n",
           "// The model vocabulary: the names shared by the model's classes, the model\n"
           "// file, the data-model schema file and the change log.\n\n",
           '#include "KXString.h"\n\n']
    for unit, name, text in vocabulary:
        out.append(f"extern KXString const {name};\n")
    out.append(f"\n/// The constants in declaration order, and their number ({len(vocabulary)}).\n")
    out.append("extern KXString const* const kKXVocabulary[];\nextern int const kKXVocabularyCount;\n")
    return "".join(out)


def emit_vocabulary_source(vocabulary):
    out = [HEADER_NOTE, '#include "KXVocabulary.h"\n\n']
    for unit, name, text in vocabulary:
        out.append(f"KXString const {name}({u(text)});\n")
    out.append("\nKXString const* const kKXVocabulary[] = {\n")
    for unit, name, text in vocabulary:
        out.append(f"    &{name},\n")
    out.append("};\n")
    out.append(f"int const kKXVocabularyCount = {len(vocabulary)};\n")
    return "".join(out)


def xml_escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def attribute_element(p):
    list_kind = not p.single
    name = p.name
    if list_kind:
        if not name.endswith("s"):
            raise SchemaError(f"{p.cls.name}: list '{name}' does not end with 's'")
        name = name[:-1]
    attrs = [f'ID="{xml_escape(name)}"']
    if list_kind:
        attrs.append('cardinality="*"')
    attrs.append(f'type="{p.type or SCHEMA_TYPE[p.kind]}"')
    if p.default is not None:
        attrs.append(f'default="{xml_escape(p.default)}"')
    if p.aggregated:
        attrs.append('aggregated="true"')
    if p.behavior:
        attrs.append(f'behavior="{p.behavior}"')
    if p.values:
        values = "".join(f"<Value>{xml_escape(v)}</Value>" for v in p.values)
        return f"    <Attribute {' '.join(attrs)}><Values>{values}</Values></Attribute>\n"
    return f"    <Attribute {' '.join(attrs)}/>\n"


def emit_resources(classes):
    """The main file describes the hand-written classes itself and takes the
    generated ones over from the auto file by reference."""
    main = ['<?xml version="1.0" encoding="UTF-8"?>\n<DataModel>\n']
    auto = ['<?xml version="1.0" encoding="UTF-8"?>\n<DataModel>\n']
    for c in classes:
        container = f' container="{xml_escape(c.container)}"' if c.container else ""
        body = "".join(attribute_element(p) for p in c.props)
        if c.body == "hand":
            main.append(f'  <Specification ID="{c.name}"{container}' + (f">\n{body}  </Specification>\n" if body else "/>\n"))
        else:
            main.append(f'  <Specification ID="{c.name}" autoDefinition="true"/>\n')
            auto.append(f'  <Specification ID="{c.name}"{container}' + (f">\n{body}  </Specification>\n" if body else "/>\n"))
    main.append("</DataModel>\n")
    auto.append("</DataModel>\n")
    return "".join(main), "".join(auto)


# The fixed attributes every element may carry, and those of the classes
# that write their element themselves.
ELEMENT_FIXED = ("type", "ID", "label", "duplicatedFrom")
ELEMENT_OWN_WRITERS = {"KXVariable": ("value",), "KXExpression": ("value",)}
# The classes whose list members may be written bare inside their element.
ELEMENT_BARE_MEMBERS = ("KXLevel", "KXGroup", "KXBuildingReference", "KXComponentSmart", "KXDefaultComponentWithBay")
INT_PATTERN = r"-?[0-9]+|@.+"
DOUBLE_PATTERN = r"-?[0-9]+(\.[0-9]+)?|NaN|[+\-]infini|@.+"


def element_name(c):
    """The class name without "KX"; the whole class name when it has no such
    prefix or the rest would begin with a digit, which no XML name does."""
    if not c.name.startswith("KX"):
        return c.name
    rest = c.name[2:]
    return c.name if rest[:1].isdigit() else rest


def is_container(by_name, c):
    return any(k.name == "KXContainer" for k in chain(by_name, c))


def emit_element_grammar(classes, by_name):
    """A RELAX NG grammar of the XML elements of the model objects: a root
    "Model" holding any of them; each element with the attributes it may
    carry (the fixed ones and one per single property of the class and its
    ancestors, numbers by their written form) and, as children, only
    elements named after its properties and lists (and, for the classes
    that write list members bare, any element), whose content is free."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           '<grammar xmlns="http://relaxng.org/ns/structure/1.0"'
           ' datatypeLibrary="http://www.w3.org/2001/XMLSchema-datatypes">\n',
           '  <start>\n    <element name="Model">\n      <zeroOrMore><ref name="spec"/></zeroOrMore>\n'
           '    </element>\n  </start>\n']
    elements = [c for c in classes if c.creatable and not is_container(by_name, c)]
    out.append('  <define name="spec">\n    <choice>\n')
    for c in elements:
        out.append(f'      <ref name="{c.name}"/>\n')
    out.append('    </choice>\n  </define>\n')
    out.append('  <define name="int"><data type="string"><param name="pattern">'
               f'{xml_escape(INT_PATTERN)}</param></data></define>\n')
    out.append('  <define name="double"><data type="string"><param name="pattern">'
               f'{xml_escape(DOUBLE_PATTERN)}</param></data></define>\n')
    out.append('  <define name="content"><zeroOrMore><choice><attribute><anyName/></attribute><text/>'
               '<ref name="any"/></choice></zeroOrMore></define>\n')
    out.append('  <define name="any"><element><anyName/><ref name="content"/></element></define>\n')
    for c in elements:
        attributes = {}
        for name in ELEMENT_FIXED + ELEMENT_OWN_WRITERS.get(c.name, ()):
            attributes[name] = "text"
        children = []
        bare = False
        for k in chain(by_name, c):
            bare = bare or k.name in ELEMENT_BARE_MEMBERS
            for p in k.props:
                if p.single:
                    kind = {"int": "int", "double": "double"}.get(p.kind, "text")
                    attributes.setdefault(p.name, kind)
                if p.name not in children:
                    children.append(p.name)
        out.append(f'  <define name="{c.name}">\n    <element name="{xml_escape(element_name(c))}">\n')
        # One attribute pattern per kind with a choice of names: a pattern per
        # optional attribute makes libxml2's validation exponential.
        by_kind = {}
        for name, kind in attributes.items():
            by_kind.setdefault(kind, []).append(name)
        for kind, names in by_kind.items():
            value = "<text/>" if kind == "text" else f'<ref name="{kind}"/>'
            choice = "".join(f"<name>{xml_escape(n)}</name>" for n in names)
            out.append(f'      <zeroOrMore><attribute><choice>{choice}</choice>{value}</attribute></zeroOrMore>\n')
        if children or bare:
            out.append('      <zeroOrMore>\n        <choice>\n')
            if bare:
                out.append('          <ref name="any"/>\n')
            for name in children:
                out.append(f'          <element name="{xml_escape(name)}"><ref name="content"/></element>\n')
            out.append('        </choice>\n      </zeroOrMore>\n')
        else:
            out.append('      <empty/>\n')
        out.append('    </element>\n  </define>\n')
    out.append("</grammar>\n")
    return "".join(out)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = text.encode("utf-8")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def schema_registrations(factories_path):
    """The rows of the factory table's registry of data-model classes."""
    for r in load_factories(factories_path):
        if r.creators == "schema":
            return [name for name, _, _ in r.rows]
    raise SchemaError(f"{factories_path}: no registry has creators=\"schema\"")


def generate(schema_path, vocabulary_path, outdir, resourcedir=None, factories_path=None):
    classes, by_name, vocabulary = load(schema_path, vocabulary_path)
    registrations = schema_registrations(factories_path) if factories_path else None
    files = {
        "modelling/KXModellingSchema.h": emit_modelling_header(classes, by_name),
        "modelling/KXModellingSchema.cpp": emit_modelling_source(classes, by_name),
        "modelling/KXVocabulary.h": emit_vocabulary_header(vocabulary),
        "modelling/KXVocabulary.cpp": emit_vocabulary_source(vocabulary),
        "datamodel/KXDataModelClasses.h": emit_datamodel_header(classes, by_name),
        "datamodel/KXDataModelRegistration.cpp": emit_registration(classes, by_name, registrations),
        "grammar/KXModelElements.rng": emit_element_grammar(classes, by_name),
    }
    for i, text in enumerate(emit_datamodel_sources(classes, by_name)):
        files[f"datamodel/KXDataModelClasses{i + 1}.cpp"] = text
    main, auto = emit_resources(classes)
    for rel, text in sorted(files.items()):
        write(os.path.join(outdir, rel), text)
    resourcedir = resourcedir or os.path.join(outdir, "resources")
    write(os.path.join(resourcedir, "KXDataModel.xml"), main)
    write(os.path.join(resourcedir, "KXDataModel_auto.xml"), auto)
    files["resources/KXDataModel.xml"] = main
    files["resources/KXDataModel_auto.xml"] = auto
    return files


def main(argv):
    if len(argv) > 1 and argv[1] == "factories":
        return factories_main(argv[2:])
    factories = None
    if len(argv) > 2 and argv[-2] == "--factories":
        factories, argv = argv[-1], argv[:-2]
    if len(argv) not in (4, 5):
        sys.stderr.write("usage: kxgen.py SCHEMA VOCABULARY OUTDIR [RESOURCEDIR] [--factories TABLE]\n")
        return 2
    try:
        generate(argv[1], argv[2], argv[3], argv[4] if len(argv) == 5 else None, factories)
    except SchemaError as error:
        sys.stderr.write(f"kxgen: {error}\n")
        return 1
    return 0


# ---------------------------------------------------------------- factories

FACTORY_NOTE = "// Generated by tools/kxgen/kxgen.py from the factory table; do not edit.\n"
NAME_RE = r"[A-Za-z_][A-Za-z0-9_]*"
# A class defined (not only declared) in a header.
CLASS_DEFINITION = re.compile(r"\b(?:class|struct)\s+(" + NAME_RE + r")(?:\s+final)?\s*(?::[^;{}()]*)?\{")


class Registry:
    def __init__(self, e, index):
        self.base = e.get("base", "")
        where = f"registry {index + 1} '{self.base}'"
        if not re.fullmatch(NAME_RE, self.base):
            raise SchemaError(f"{where}: bad base class name")
        self.enum = e.get("enum", "no")
        if self.enum not in ("yes", "no"):
            raise SchemaError(f"{where}: enum is 'yes' or 'no'")
        self.enum = self.enum == "yes"
        self.returns = e.get("returns", self.base)
        self.creator = e.get("creator", self.base + "Create")
        self.creators = e.get("creators", "")
        if self.creators not in ("", "schema"):
            raise SchemaError(f"{where}: creators is 'schema' or absent")
        for value, what in ((self.returns, "returns"), (self.creator, "creator")):
            if not re.fullmatch(NAME_RE, value):
                raise SchemaError(f"{where}: bad {what} '{value}'")
        if not self.base.startswith("KX"):
            raise SchemaError(f"{where}: base classes start with KX")
        self.register = "KXRegister" + self.base[2:]
        self.args = []
        for a in e.findall("Arg"):
            kind, name = a.get("type", ""), a.get("name", "")
            if not kind or not re.fullmatch(NAME_RE, name):
                raise SchemaError(f"{where}: an argument needs a type and a name")
            self.args.append((kind, name))
        # The classes the creators' signature names, besides the strings.
        self.arg_classes = []
        for kind, _ in self.args:
            for word in re.findall(NAME_RE, kind):
                if word.startswith("KX") and word not in ("KXString", "KXObject") and word not in self.arg_classes:
                    self.arg_classes.append(word)
        self.rows = []
        first = {}
        for i, r in enumerate(e.findall("Row")):
            name = r.get("name", "")
            module = r.get("module", "")
            header = r.get("header", name + ".h")
            if not re.fullmatch(NAME_RE, name) or not module or not re.fullmatch(r"[A-Za-z0-9_./]+\.h", header):
                raise SchemaError(f"{where}: row {i + 1} needs a class name, a module and a header")
            if name in first:
                m, h, n = first[name]
                if (m, h) != (module, header):
                    raise SchemaError(f"{where}: row {i + 1} repeats '{name}' of row {n} with another "
                                      f"module or header")
            else:
                first[name] = (module, header, i + 1)
            self.rows.append((name, module, header))
        self.names = list(dict.fromkeys(name for name, _, _ in self.rows))

    def params(self, named):
        return ", ".join(f"{k} {n}" if named else k for k, n in self.args)

    def factory_params(self):
        return ", ".join(["KXString const& name"] + [f"{k} {n}" for k, n in self.args])


def load_factories(path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as error:
        raise SchemaError(f"{path}: {error}")
    if root.tag != "Factories":
        raise SchemaError(f"{path}: the root element is Factories")
    registries = [Registry(e, i) for i, e in enumerate(root.findall("Registry"))]
    seen = set()
    for r in registries:
        if r.base in seen:
            raise SchemaError(f"duplicate registry '{r.base}'")
        seen.add(r.base)
    return registries


def scan_modules(modules):
    """Where each class is defined: name -> [(module, header path relative to
    its include folder)], modules in the given order."""
    found = {}
    for module, folder in modules:
        for sub in ("Interfaces", "Sources"):
            top = os.path.join(folder, sub)
            for base, dirs, files in sorted(os.walk(top)):
                dirs.sort()
                for name in sorted(files):
                    if not name.endswith(".h"):
                        continue
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    rel = os.path.relpath(path, top).replace(os.sep, "/")
                    for m in CLASS_DEFINITION.finditer(text):
                        places = found.setdefault(m.group(1), [])
                        if (module, rel) not in places:
                            places.append((module, rel))
    return found


def active_rows(registries, defined):
    """For each registry, its rows whose class is built: (name, module,
    header) with the module and header where it was found."""
    out = {}
    for r in registries:
        rows = []
        needs = list(r.arg_classes)
        if r.returns == r.base:
            needs.append(r.base)
        if r.creators != "schema" and all(n in defined for n in needs):
            for name, module, header in r.rows:
                places = defined.get(name, [])
                place = (module, header) if (module, header) in places else (places[0] if places else None)
                if place:
                    rows.append((name, place[0], place[1]))
        out[r.base] = rows
    return out


def factories_header(registries, name):
    out = [FACTORY_NOTE, "#pragma once\n",
           "// The class-factory registries, one per base class (see schema/factories.src.xml):\n"
           "//   GetFactories<Base>()        the registry's dictionary, filled on first use;\n"
           "//   <Base>Factory(name, args)  a new object of the class registered under the\n"
           "//                              name (the caller's), or null; no error is recorded;\n"
           "//   <Base>FactoryEnum(list)    appends every name in order, returns 0;\n"
           "//   KXRegister<Base>(name, f)  adds a creator; the generated units register the\n"
           "//                              table's classes, tests and probes their own.\n"
           "// Names compare exactly. Main thread only.\n\n",
           '#include "KXFactoryRegistry.h"\n#include "KXObject.h"\n\n']
    declared = set()
    for r in registries:
        for c in [r.base] + r.arg_classes + ([r.returns] if r.returns != r.base else []):
            if c not in declared and c != "KXObject":
                declared.add(c)
                out.append(f"class {c};\n")
    out.append("\n")
    typedefs = set()
    for r in registries:
        out.append(f"// {r.base}\n")
        if r.creator not in typedefs:
            typedefs.add(r.creator)
            out.append(f"typedef {r.returns}* (*{r.creator})({r.params(True)});\n")
        out.append(f"int {r.register}(KXString const& name, {r.creator} create);\n")
        out.append(f"KXTDictionary<KXString, {r.creator}>& GetFactories{r.base}();\n")
        out.append(f"{r.returns}* {r.base}Factory({r.factory_params()});\n")
        if r.enum:
            out.append(f"int {r.base}FactoryEnum(KXTList<KXString>& names);\n")
        out.append("\n")
    return "".join(out)


def factories_source(registries, name):
    out = [FACTORY_NOTE, f'#include "{name}.h"\n\nnamespace {{\n\n']
    for r in registries:
        if r.names:
            out.append(f"char16_t const* const kOrder{r.base}[] = {{\n")
            out += [f"    {u(n)},\n" for n in r.names]
            out.append("};\n")
        order = f"kOrder{r.base}, {len(r.names)}" if r.names else "nullptr, 0"
        out.append(f"KXFactoryRegistry<{r.creator}>& Registry{r.base}() {{\n"
                   f"  static auto* const registry = new KXFactoryRegistry<{r.creator}>({order});\n"
                   f"  return *registry;\n}}\n\n")
    out.append("}  // namespace\n\n")
    for r in registries:
        call = ", ".join(n for _, n in r.args)
        out.append(f"int {r.register}(KXString const& name, {r.creator} create) {{\n"
                   f"  Registry{r.base}().Register(name, create);\n  return 0;\n}}\n")
        out.append(f"KXTDictionary<KXString, {r.creator}>& GetFactories{r.base}() {{ return Registry{r.base}().Get(); }}\n")
        out.append(f"{r.returns}* {r.base}Factory({r.factory_params()}) {{\n"
                   f"  {r.creator} create = Registry{r.base}().Find(name);\n"
                   f"  return create ? create({call}) : nullptr;\n}}\n")
        if r.enum:
            out.append(f"int {r.base}FactoryEnum(KXTList<KXString>& names) {{ return Registry{r.base}().Enum(names); }}\n")
        out.append("\n")
    return "".join(out)


def factories_unit(registries, active, module, name):
    headers, rows = [], []
    for r in registries:
        for row in active[r.base]:
            if row[1] == module:
                rows.append((r, row[0]))
                if row[2] not in headers:
                    headers.append(row[2])
    out = [FACTORY_NOTE, f"// The registration of the classes of {module} in the class-factory registries.\n\n",
           f'#include "{name}.h"\n'] + [f'#include "{h}"\n' for h in sorted(headers)]
    out.append("\nnamespace {\n\n")
    made = []
    for r, cls in rows:
        if (r.base, cls) in made:
            continue
        made.append((r.base, cls))
        call = ", ".join(n for _, n in r.args)
        out.append(f"{r.returns}* Create_{r.base}_{cls}({r.params(True)}) {{ return new {cls}({call}); }}\n")
    out.append("\n// Every row in table order, repeats included.\nint Register() {\n")
    for r, cls in rows:
        out.append(f"  (void){r.register}(KXString({u(cls)}), &Create_{r.base}_{cls});\n")
    out.append("  return 0;\n}\n\n[[maybe_unused]] int const registered = Register();\n\n}  // namespace\n")
    return "".join(out)


def factories_probe(registries, defined, name):
    headers = []
    for r in registries:
        if r.base in defined and defined[r.base][0][1] not in headers:
            headers.append(defined[r.base][0][1])
    out = [FACTORY_NOTE, "// kxprobe's view of every class-factory registry.\n\n",
           f'#include "{name}.h"\n#include "KXProbeFactories.h"\n'] + [f'#include "{h}"\n' for h in sorted(headers)]
    out.append("\nnamespace {\n\n")
    for r in registries:
        out.append(f"void List{r.base}(KXTList<KXString>& names) {{\n"
                   f"  KXTDictionary<KXString, {r.creator}>& table = GetFactories{r.base}();\n"
                   f"  for (KXInteger i = 0; i < table.GetCount(); ++i) names.Add(table.KeyAt(i));\n}}\n")
        string_arg = len(r.args) == 1 and r.args[0][0] == "KXString const&"
        if r.args and not string_arg:
            out.append(f"std::string Make{r.base}(KXString const&, KXString const&) {{ return std::string(); }}\n\n")
            continue
        call = "name, argument" if string_arg else "name"
        complete = r.returns != r.base or r.base in defined
        if not complete:
            describe = '"unknown"'
            out.append(f"std::string Make{r.base}(KXString const& name, KXString const& argument) {{\n"
                       f"  (void)argument;\n"
                       f"  return {r.base}Factory({call}) ? {describe} : \"null\";\n}}\n\n")
            continue
        describe = "KXProbeDescribeMade(made)"
        out.append(f"std::string Make{r.base}(KXString const& name, KXString const& argument) {{\n"
                   f"  (void)argument;\n"
                   f"  {r.returns}* made = {r.base}Factory({call});\n"
                   f"  if (!made) return \"null\";\n"
                   f"  std::string const text = {describe};\n"
                   f"  delete made;\n  return text;\n}}\n\n")
    out.append("}  // namespace\n\nKXProbeFactory const kKXProbeFactories[] = {\n")
    for r in registries:
        arg = 1 if len(r.args) == 1 and r.args[0][0] == "KXString const&" else (2 if r.args else 0)
        out.append(f"    {{{u(r.base)}, {arg}, &List{r.base}, &Make{r.base}}},\n")
    out.append(f"}};\nint const kKXProbeFactoryCount = {len(registries)};\n")
    return "".join(out)


def write_if_changed(path, text):
    try:
        with open(path, "rb") as f:
            if f.read() == text.encode("utf-8"):
                return
    except OSError:
        pass
    write(path, text)


def generate_factories(table, outdir, modules, name="KXFactories", probe=False):
    registries = load_factories(table)
    defined = scan_modules(modules)
    active = active_rows(registries, defined)
    files = {f"{name}.h": factories_header(registries, name), f"{name}.cpp": factories_source(registries, name)}
    units = []
    for module, _ in modules:
        if any(row[1] == module for rows in active.values() for row in rows):
            unit = f"{name}_{module.replace('.', '_')}.cpp"
            files[unit] = factories_unit(registries, active, module, name)
            units.append((module, unit))
    files[f"{name}.cmake"] = ("# Generated by tools/kxgen/kxgen.py; do not edit.\n" +
                              f"set({name}_UNITS" + "".join(f" {m} {u}" for m, u in units) + ")\n")
    if probe:
        files[f"{name}Probe.cpp"] = factories_probe(registries, defined, name)
    os.makedirs(outdir, exist_ok=True)
    for old in os.listdir(outdir):
        if old.startswith(name + "_") and old.endswith(".cpp") and old not in files:
            os.remove(os.path.join(outdir, old))
    for rel, text in sorted(files.items()):
        write_if_changed(os.path.join(outdir, rel), text)
    return files, active


def factories_main(args):
    name, probe, rest = "KXFactories", False, []
    i = 0
    while i < len(args):
        if args[i] == "--name" and i + 1 < len(args):
            name = args[i + 1]
            i += 2
            continue
        if args[i] == "--probe":
            probe = True
        else:
            rest.append(args[i])
        i += 1
    if len(rest) < 2 or any("=" not in m for m in rest[2:]) or not re.fullmatch(NAME_RE, name):
        sys.stderr.write("usage: kxgen.py factories TABLE OUTDIR [--name NAME] [--probe] MODULE=DIR...\n")
        return 2
    modules = [tuple(m.split("=", 1)) for m in rest[2:]]
    try:
        generate_factories(rest[0], rest[1], modules, name, probe)
    except SchemaError as error:
        sys.stderr.write(f"kxgen: {error}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
