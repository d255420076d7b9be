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

Usage: kxgen.py SCHEMA VOCABULARY OUTDIR [RESOURCEDIR]
(the two resources go to RESOURCEDIR when it is given)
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
# The header of each hand-written class of the core.
HAND_HEADERS = {
    "KXSpecification": "KXSpecification.h", "KXAttWithData": "KXAttWithData.h", "KXAttWithDataSpec": "KXAttWithData.h",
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
            out.append(f"KXSpecificationProperty<{vt}> const {c.name}::{p.name}Property(&{access}, 1, "
                       f"&{c.name}::Get{p.name}Default);")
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
            out.append(f"KXSpecificationPropertyList<{vt}> const {c.name}::{p.name}Property(&{access}, 1);")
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
    out.append('#include "KXSpecificationIntrospector.h"\n\n')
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
    for c in generated_order(classes, by_name):
        out.append(f"class {c.name} : public {c.base} {{\n  KX_DECLARE_TYPE()\n\n public:\n")
        for line in member_lines(by_name, c):
            out.append(f"  {line}\n")
        if c.base in by_name and by_name[c.base].body == "hand":
            for k in base_chain(by_name, by_name[c.base]):
                for line in STUB_HOOKS.get(k.name, []):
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
        out = [HEADER_NOTE, '#include "KXDataModelClasses.h"\n', '#include "KXSpecificationIntrospector.h"\n\n']
        for c in part:
            out.append(f"// {c.name}\nKX_DEFINE_TYPE({c.name}, {c.parent})\n")
            out.append("\n".join(body_lines(by_name, c)) + "\n")
            out.append(register_function(by_name, c) + "\n\n")
        units.append("".join(out))
    return units


def emit_registration(classes, by_name):
    out = [HEADER_NOTE,
           "// The registered class list, the start-up registration that fills the\n"
           "// introspector from it, the creator table of the classes that can be made\n"
           "// by name, and KXMain.\n\n",
           '#include "KXDataModel.h"\n#include "KXDataModelClasses.h"\n#include "KXFactories.h"\n'
           '#include "KXMain.h"\n#include "KXModellingSchema.h"\n#include "KXSpecificationIntrospector.h"\n\n',
           "namespace {\n\n"]
    for c in classes:
        if c.creatable:
            out.append(f"KXSpecification* Create_{c.name}() {{ return new {c.name}; }}\n")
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
  for (KXDataModelClass const& c : kKXDataModelClasses)
    if (c.create) KXRegisterSpecification(KXString(c.name), c.create);
  KXSpecification::SetDataModelRegistration(&InitCallbackRegistrationMethod);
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


def generate(schema_path, vocabulary_path, outdir, resourcedir=None):
    classes, by_name, vocabulary = load(schema_path, vocabulary_path)
    files = {
        "modelling/KXModellingSchema.h": emit_modelling_header(classes, by_name),
        "modelling/KXModellingSchema.cpp": emit_modelling_source(classes, by_name),
        "modelling/KXVocabulary.h": emit_vocabulary_header(vocabulary),
        "modelling/KXVocabulary.cpp": emit_vocabulary_source(vocabulary),
        "datamodel/KXDataModelClasses.h": emit_datamodel_header(classes, by_name),
        "datamodel/KXDataModelRegistration.cpp": emit_registration(classes, by_name),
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
    if len(argv) not in (4, 5):
        sys.stderr.write("usage: kxgen.py SCHEMA VOCABULARY OUTDIR [RESOURCEDIR]\n")
        return 2
    try:
        generate(argv[1], argv[2], argv[3], argv[4] if len(argv) == 5 else None)
    except SchemaError as error:
        sys.stderr.write(f"kxgen: {error}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
