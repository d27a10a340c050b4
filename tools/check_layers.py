#!/usr/bin/env python3
"""Refuses an #include that goes up the layers (core <- ui <- features <- app) or between features
in a way FEATURE_USES does not declare, and a FEATURE_USES that has a cycle.

A feature may include its own files, core, ui, and of a feature it declares only that feature's
domain/ headers. Nothing below app/ includes app/: the container's entries (app/wiring) are out of
reach of the features, which are given their collaborators. Prints each offence; exit 1 if any."""
import pathlib
import re
import sys

# Which feature may use which (its domain/ headers). Kept acyclic: a feature that needs something
# of a feature above it gets it handed in (a callback, a small interface in its own domain/).
FEATURE_USES = {
    'auth': [],
    'updates': [],
    'settings': ['auth'],
    'scale': ['settings'],
    'library': ['auth', 'settings'],
    'compression': ['library', 'settings'],
    'record': ['auth', 'library', 'scale', 'settings'],
    'sync': ['auth', 'library', 'settings'],
    'users': ['auth'],
}

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    parts = path.split('/')
    if parts[0] in ('core', 'ui', 'app'):
        return parts[0], None
    if parts[0] == 'features' and len(parts) > 2:
        return 'features', parts[1]
    return None, None


def refusal(src_path, target, uses):
    """Why `src_path` may not include `target`; None when it may."""
    layer, feature = layer_of(src_path)
    t_layer, t_feature = layer_of(target)
    if t_layer is None or layer == 'app':
        return None  # not one of ours (generated or third-party), or the composition root
    if layer == 'core':
        return None if t_layer == 'core' else 'core may not include this'
    if layer == 'ui':
        return None if t_layer in ('core', 'ui') else 'ui may not include this'
    if t_layer in ('core', 'ui') or t_feature == feature:
        return None
    if t_layer != 'features':
        return 'features may not include this'
    if t_feature not in uses.get(feature, []):
        return f'{feature} does not declare using {t_feature} (FEATURE_USES)'
    if target.split('/')[2] != 'domain':
        return f'only the domain/ headers of {t_feature} are open to other features'
    return None


def find_cycle(uses):
    """One cycle of `uses` as a list of features (first repeated at the end), or None."""
    state = {}
    path = []

    def visit(feature):
        state[feature] = 'open'
        path.append(feature)
        for used in uses.get(feature, []):
            if state.get(used) == 'open':
                return path[path.index(used):] + [used]
            if used not in state:
                found = visit(used)
                if found:
                    return found
        path.pop()
        state[feature] = 'done'
        return None

    for feature in sorted(uses):
        if feature not in state:
            found = visit(feature)
            if found:
                return found
    return None


def check(root, uses=FEATURE_USES):
    problems = []
    cycle = find_cycle(uses)
    if cycle:
        problems.append('FEATURE_USES has a cycle: ' + ' -> '.join(cycle))
    src = root / 'src'
    features = sorted(p.name for p in (src / 'features').iterdir() if p.is_dir())
    for name in features:
        if name not in uses:
            problems.append(f'src/features/{name}: not in FEATURE_USES')
    for name in sorted(uses):
        for used in uses[name]:
            if used not in uses:
                problems.append(f'FEATURE_USES: {name} uses {used}, which is no feature')
    for file in sorted(src.rglob('*')):
        if file.suffix not in ('.h', '.cpp'):
            continue
        rel = file.relative_to(src).as_posix()
        if layer_of(rel)[0] is None:
            problems.append(f'src/{rel}: outside the layers (core, ui, features/<feature>, app)')
            continue
        for number, line in enumerate(file.read_text(encoding='utf-8').splitlines(), 1):
            m = include.match(line)
            if not m:
                continue
            why = refusal(rel, m.group(1), uses)
            if why:
                problems.append(f'src/{rel}:{number}: {line.strip()}  -- {why}')
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.').resolve()
    problems = check(root)
    for problem in problems:
        print(problem)
    print(f'{len(problems)} layer problem(s)' if problems else 'layers: no upward include, no feature cycle')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
