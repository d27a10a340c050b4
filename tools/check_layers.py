#!/usr/bin/env python3
"""Refuses an #include that goes up the layers: core <- ui <- features <- app.

A feature may include its own files, core, ui, and of another feature only its domain/ headers
and its <feature>_providers.h (container entries). Prints each offending line; exit 1 if any."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.').resolve()
src = root / 'src'
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    parts = path.split('/')
    if parts[0] in ('core', 'ui', 'app'):
        return parts[0], None
    if parts[0] == 'features' and len(parts) > 2:
        return 'features', parts[1]
    return None, None


def allowed(src_path, target):
    layer, feature = layer_of(src_path)
    t_layer, t_feature = layer_of(target)
    if t_layer is None:
        return True  # not one of ours (generated or third-party)
    if layer == 'app':
        return True
    if layer == 'core':
        return t_layer == 'core'
    if layer == 'ui':
        return t_layer in ('core', 'ui')
    if layer == 'features':
        if t_layer in ('core', 'ui'):
            return True
        if t_layer != 'features':
            return False
        if t_feature == feature:
            return True
        rest = target.split('/')[2:]
        return rest[0] == 'domain' or rest == [t_feature + '_providers.h']
    return True


bad = 0
for file in sorted(src.rglob('*')):
    if file.suffix not in ('.h', '.cpp'):
        continue
    rel = file.relative_to(src).as_posix()
    if layer_of(rel)[0] is None:
        print(f'src/{rel}: outside the layers (core, ui, features/<feature>, app)')
        bad += 1
        continue
    for number, line in enumerate(file.read_text(encoding='utf-8').splitlines(), 1):
        m = include.match(line)
        if m and not allowed(rel, m.group(1)):
            print(f'src/{rel}:{number}: {line.strip()}  -- {layer_of(rel)[0]} may not include this')
            bad += 1
print(f'{bad} upward include(s)' if bad else 'layers: no upward include')
sys.exit(1 if bad else 0)
