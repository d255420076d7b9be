#!/usr/bin/env python3
"""Lists the error keys of the sources that have no text in a shipped locale
dictionary.

nls-keys.py [ROOT] [--all]

An error is recorded with a source path ("KX.System.IO/Sources/KXStreamFile")
and a key ("OpenRead.open"); its message is the value of "Error." + key in the
dictionary named after the last part of the source path, so here
Resources/NLS/<Language>/KXStreamFile.txt for each language. The keys are
found in the modules' Sources and Interfaces: the key argument of the
KXError calls, the key that follows __LINE__ in a helper's call, and the
other literals of a file that look like keys ("Operation.Reason"). Prints one
line per missing text ("Language Dictionary Error.Key  file:line"), or with
--all every key found. Every shipped dictionary must also hold the same keys
in every language: a key that one language has and another lacks is listed
as missing there ("Language Dictionary Key  (in OtherLanguage)"). The exit
status is 1 when a text is missing.
"""

import os
import re
import sys

LANGUAGES = ("English", "French")

CALL = re.compile(r'Set(?:NonSystem|System|Applicative)Error\(\s*("[^"]*"|\w+)\s*,\s*__LINE__\s*,\s*"([^"]+)"')
AFTER_LINE = re.compile(r'__LINE__\s*,\s*"([^"]+)"')
SOURCE = re.compile(r'\bk\w*Source\w*\s*(?:\[\])?\s*=\s*"([^"]+)"')
LITERAL = re.compile(r'"([A-Z][A-Za-z0-9_]*\.[A-Za-z0-9_][A-Za-z0-9_.]*)"')
NOT_KEYS = {"xml", "txt", "html", "htm", "js", "css", "png", "jpg", "gif", "dtd", "xsd", "json", "zip",
            "gz", "bin", "exe", "so", "dll", "pdf", "csv", "ini", "cfg", "log", "tmp", "bad", "delete",
            "dat", "kxm", "kx", "kx3", "kxapp", "h", "cpp", "py", "sh", "com", "net", "org", "fr", "local"}


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def keys_of(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    sources = SOURCE.findall(text)
    default = sources[0] if len(sources) == 1 else None
    found = {}

    def add(source, key, offset):
        if source and "/" in source:
            found.setdefault((source.rsplit("/", 1)[-1], key), "%s:%d" % (path, line_of(text, offset)))

    for m in CALL.finditer(text):
        source = m.group(1)
        if source.startswith('"'):
            source = source.strip('"')
        else:
            named = re.search(r'\b' + re.escape(source) + r'\s*(?:\[\])?\s*=\s*"([^"]+)"', text)
            source = named.group(1) if named else default
        add(source, m.group(2), m.start(2))
    for m in AFTER_LINE.finditer(text):
        add(default, m.group(1), m.start(1))
    for m in LITERAL.finditer(text):
        key = m.group(1)
        if key.rsplit(".", 1)[-1].lower() in NOT_KEYS or not default:
            continue
        add(default, key, m.start(1))
    return found


def texts_of(root, language, dictionary):
    path = os.path.join(root, "Resources", "NLS", language, dictionary + ".txt")
    keys = set()
    if os.path.exists(path):
        for line in open(path, encoding="utf-8"):
            if "=" in line:
                keys.add(line.split("=", 1)[0])
    return keys


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    show_all = "--all" in sys.argv
    found = {}
    for module in sorted(os.listdir(root)):
        if not module.startswith("KX."):
            continue
        for folder in ("Sources", "Interfaces"):
            base = os.path.join(root, module, folder)
            for directory, _, files in os.walk(base):
                for name in sorted(files):
                    if name.endswith((".cpp", ".h")):
                        for k, where in keys_of(os.path.join(directory, name)).items():
                            found.setdefault(k, os.path.relpath(where, root))
    missing = 0
    cache = {}
    for (dictionary, key), where in sorted(found.items()):
        if show_all:
            print("%s Error.%s  %s" % (dictionary, key, where))
            continue
        for language in LANGUAGES:
            if (language, dictionary) not in cache:
                cache[(language, dictionary)] = texts_of(root, language, dictionary)
            if "Error." + key not in cache[(language, dictionary)]:
                print("%s %s Error.%s  %s" % (language, dictionary, key, where))
                missing += 1
    if not show_all:
        missing += compare_languages(root)
    return 1 if missing else 0


def compare_languages(root):
    """Lists the keys that a dictionary has in one language and lacks in
    another; returns how many."""
    base = os.path.join(root, "Resources", "NLS")
    names = set()
    for language in LANGUAGES:
        folder = os.path.join(base, language)
        if os.path.isdir(folder):
            names.update(n[:-4] for n in os.listdir(folder) if n.endswith(".txt"))
    missing = 0
    for name in sorted(names):
        keys = {language: texts_of(root, language, name) for language in LANGUAGES}
        for language in LANGUAGES:
            for other in LANGUAGES:
                for key in sorted(keys[other] - keys[language]):
                    if key.startswith("#"):
                        continue
                    print("%s %s %s  (in %s)" % (language, name, key, other))
                    missing += 1
    return missing


if __name__ == "__main__":
    sys.exit(main())
