#!/usr/bin/env python3
"""The program's interface names, listed in names.txt beside this script,
checked against src/.

names.txt holds, one a line, the names of what the modules offer one
another: their functions, and the constants, types and settings keys their
entries name. Someone who greps such a name must find its code, so each name
must appear in src/ as an identifier (comments do not count) or, for a
module, as the name of its file.

  apinames.py check SRC_DIR NAMES EXCEPTIONS
      prints every name of NAMES (names.txt) that src/ lacks and EXCEPTIONS
      does not excuse, and every excused name that src/ has after all (its
      line must go, so the list only shrinks); fails when it printed
      anything.
  apinames.py extract DIR
      prints the interface names of the markdown files (*.md) of DIR, one a
      line, as names.txt holds them: a level-1 heading opens each module,
      and its `**Interfaces**` block lists what the module offers.

A name counts as an interface name when it is a backticked identifier
(functions written wholly in capitals, such as ININT, count as the others
do; so do the constants, types and settings keys an entry names) and
stands where a block defines its entries: before the first ": " of a
bullet or of a line that begins with it, or in the first cell of a table
row. Names under a lead-in such as "Internal:" or "Used:" are not defined
there and are skipped. A settings key (four capitals or digits) is found
in src/ as the string that spells it, FCID("SIPF"), since that is how the
code writes a key.

EXCEPTIONS: a line `@ reason` gives the reason of the names under it; `#`
starts a comment line (the format of tests/system/uncalled_functions.txt).
"""

import os
import re
import sys

# The list of exceptions is written as the list of functions without a
# caller is: one reader for both.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                'tests', 'system'))
from uncalled_functions import read_exceptions  # noqa: E402

HEADING = re.compile(r'^# \S')
BOLD_LINE = re.compile(r'^\*\*[^*]+\*\*\s*$')
BULLET = re.compile(r'^(?:[-*]|\d+\.)\s+(.*)$')
BACKTICKED = re.compile(r'`([^`]+)`')
IDENT = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')
TABLE_RULE = re.compile(r'^\|[\s:|-]*$')
MODULE_NAME = re.compile(r'^(?:[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*_[a-z]*[A-Z0-9]|(?![sg]_)[a-z][a-z0-9]*_[A-Z])')
LEADING_RUN = re.compile(r'(?:`[^`]+`(?:\s*(?:,|/|\band\b|\bor\b)\s*|\s+|$))+')


def strip_arguments(text):
    """The text without its parenthesised argument lists."""
    while True:
        bare = re.sub(r'\([^()]*\)', ' ', text)
        if bare == text:
            return text
        text = bare


def names_in(text):
    """The identifiers that a run of text gives in backticks, each alone or
    followed by its argument list (whose own names are arguments)."""
    text = strip_arguments(text)
    found = []
    for ticked in BACKTICKED.findall(text):
        m = IDENT.match(ticked)
        if not m:
            continue
        rest = ticked[m.end():]
        if rest and rest[0] not in ' (,':
            continue  # a path, a member access, an expression
        found.append(m.group(0))
    return found


def defined_names(line):
    s = line.strip()
    if s.startswith('|'):
        if TABLE_RULE.match(s):
            return []
        return names_in(s.strip('|').split('|')[0])
    m = BULLET.match(s)
    body = m.group(1) if m else s
    if not m and not body.startswith('`'):
        return []  # prose between the entries
    head = strip_arguments(re.split(r':\s', body, maxsplit=1)[0])
    # The run of names that opens the entry names it; further on, the text
    # describes it (arguments, fields, results), and only a name with a
    # module prefix there is another entry.
    run = LEADING_RUN.match(head)
    opening = run.group(0) if run else ''
    return names_in(opening) + [n for n in names_in(head[len(opening):]) if MODULE_NAME.match(n)]


def extract(md_dir):
    names = set()
    for fn in sorted(os.listdir(md_dir)):
        if not fn.endswith('.md'):
            continue
        in_block = False
        with open(os.path.join(md_dir, fn), encoding='utf-8') as f:
            for line in f:
                if HEADING.match(line):
                    in_block = False
                elif BOLD_LINE.match(line):
                    in_block = line.strip() == '**Interfaces**'
                elif in_block:
                    names.update(defined_names(line))
    return names


SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.h', '.hpp', '.inc')
COMMENT_OR_STRING = re.compile(
    r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
SETTINGS_KEY = re.compile(r'"([A-Z0-9]{4})"')


def source_identifiers(src_dir):
    idents = set()
    for root, _, files in os.walk(src_dir):
        for fn in files:
            if fn.endswith(SOURCE_SUFFIXES):
                idents.add(os.path.splitext(fn)[0])  # a module's name
                with open(os.path.join(root, fn), encoding='utf-8',
                          errors='replace') as f:
                    text = f.read()
                code = COMMENT_OR_STRING.sub(' ', text)
                idents.update(IDENT.findall(code))
                # A settings key is written as the string that spells it;
                # comments do not count here either.
                no_comments = re.sub(r'//[^\n]*|/\*.*?\*/', ' ', text, flags=re.S)
                idents.update(SETTINGS_KEY.findall(no_comments))
    return idents


def read_names(path):
    with open(path, encoding='utf-8') as f:
        return {l.strip() for l in f if l.strip() and not l.startswith('#')}


def check(src_dir, names_path, exceptions_path):
    names = read_names(names_path)
    excused = read_exceptions(exceptions_path)  # name -> (reason, line)
    idents = source_identifiers(src_dir)
    missing = sorted(n for n in names if n not in idents and n not in excused)
    found = sorted(n for n in excused if n in idents)
    unknown = sorted(n for n in excused if n not in names)
    for n in missing:
        print(f'missing from src/: {n}')
    for n in found:
        print(f'excused but in src/ (remove its line): {n}')
    for n in unknown:
        print(f'excused but no interface name (remove its line): {n}')
    print(f'{len(names)} interface names, {len(excused)} excused, '
          f'{len(missing) + len(found) + len(unknown)} problems')
    return 1 if missing or found or unknown else 0


def main(argv):
    if len(argv) == 3 and argv[1] == 'extract':
        for n in sorted(extract(argv[2])):
            print(n)
        return 0
    if len(argv) == 5 and argv[1] == 'check':
        return check(argv[2], argv[3], argv[4])
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
