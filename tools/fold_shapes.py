#!/usr/bin/env python3
"""Folds plain shape leaves into ShapeSets.

A leaf object that holds one MeshShape and nothing else, and that no scene,
game source or test names, becomes a part of a ShapeSet on its parent. Every
named object, every reference and the position of every child the game can
reach by index stays as it was, so the game plays the same with fewer objects.

    tools/fold_shapes.py [SCENE_DIR] [REPO_DIR]

Files are rewritten only where something folds, keeping their leading
comment lines."""
import json, glob, os, re, sys


ROOT = sys.argv[1] if len(sys.argv) > 1 else 'scenes'
REPO = sys.argv[2] if len(sys.argv) > 2 else '.'

def fmt(v, ind=0, width=110):
    one = json.dumps(v, separators=(', ', ': '))
    if len(one) + ind <= width or not isinstance(v, (dict, list)) or not v:
        return one
    pad = ' ' * (ind + 1)
    if isinstance(v, list):
        # A list of numbers stays on one line whatever its length.
        if all(isinstance(e, (int, float)) for e in v): return one
        return '[\n' + ',\n'.join(pad + fmt(e, ind + 1, width) for e in v) + '\n' + ' ' * ind + ']'
    return '{\n' + ',\n'.join(pad + json.dumps(k) + ': ' + fmt(e, ind + 1, width) for k, e in v.items()) + '\n' + ' ' * ind + '}'

def strip(t):
    out=[];i=0;n=len(t)
    while i<n:
        c=t[i]
        if c=='"':
            j=i+1
            while t[j]!='"':
                if t[j]=='\\': j+=1
                j+=1
            out.append(t[i:j+1]); i=j+1
        elif t.startswith('//',i):
            while i<n and t[i]!='\n': i+=1
        else: out.append(c); i+=1
    return ''.join(out)

files = sorted(glob.glob(os.path.join(ROOT,'**/*.scene'),recursive=True)+glob.glob(os.path.join(ROOT,'prefabs/*.prefab')))
docs = {}
for f in files:
    t = open(f).read()
    lines = t.split('\n')
    head = []
    for l in lines:
        if l.strip().startswith('//'): head.append(l)
        else: break
    docs[f] = (head, json.loads(strip(t)))

named = set()
def segs(s):
    for part in re.split(r'[/:.]', s):
        if part: named.add(part)
def walk_strings(v, key=None):
    if isinstance(v, str): segs(v)
    elif isinstance(v, list):
        for e in v: walk_strings(e)
    elif isinstance(v, dict):
        for k, e in v.items():
            if k in ('name', 'class', 'shape', 'color', 'prefab'): continue  # not paths
            if key == 'set' or ':' in k or '/' in k: segs(k)
            if k == 'set' and isinstance(e, dict):
                for kk in e: segs(kk)
            walk_strings(e, k)
for f,(h,d) in docs.items(): walk_strings(d)
# Names the code and the tests spell out: every text in the game's code, and
# the object paths the tests of the real scenes name.
for f in glob.glob(os.path.join(REPO,'game/**/*.*'),recursive=True)+glob.glob(os.path.join(REPO,'engine/src/**/*.cpp'),recursive=True):
    if f.endswith(('.cpp','.h')):
        for lit in re.findall(r'"([^"\\\n]*)"', open(f, errors='ignore').read()): segs(lit)
for f in glob.glob(os.path.join(REPO,'tests/game/**/*.*'),recursive=True):
    text = open(f, errors='ignore').read()
    if f.endswith(('.script','.expected')):
        for w in re.findall(r'[A-Za-z0-9_./:-]+', text): segs(w)
    elif f.endswith(('.cpp','.h')):
        for lit in re.findall(r'"([^"\\\n]*)"', text):
            if '/' in lit: segs(lit)

def vec(v, default):
    if v is None: return list(default)
    if isinstance(v, (int,float)): return [v,v,v]
    return list(v)
def r(x): 
    x = round(float(x), 5)
    return int(x) if x == int(x) else x

def foldable(c):
    if not isinstance(c, dict): return False
    if set(c) - {'name','position','rotation','scale','components'}: return False
    if c.get('name') in named: return False
    comps = c.get('components', [])
    if len(comps) != 1 or comps[0].get('class') != 'MeshShape': return False
    if set(comps[0]) - {'class','shape','size','color','isStatic'}: return False
    return True

def part_of(c):
    m = c['components'][0]
    size = vec(m.get('size'), [1,1,1]); sc = vec(c.get('scale'), [1,1,1])
    p = {}
    if m.get('shape','box') != 'box': p['shape'] = m['shape']
    p['size'] = [r(a*b) for a,b in zip(size, sc)]
    pos = vec(c.get('position'), [0,0,0])
    if any(pos): p['position'] = [r(x) for x in pos]
    rot = vec(c.get('rotation'), [0,0,0])
    if any(rot): p['rotation'] = [r(x) for x in rot]
    if 'color' in m: p['color'] = m['color']
    return p, bool(m.get('isStatic', False))

stats = [0,0]
def plain_group(node, is_root):
    """A group of shapes only: nothing in the game reaches into it."""
    if is_root or 'prefab' in node or node.get('name') in named: return False
    return all(c.get('class') in ('MeshShape', 'ShapeSet') for c in node.get('components', []))

def fold(node, is_root=False):
    if not isinstance(node, dict): return
    kids = node.get('children')
    if not kids: return
    for k in kids: fold(k)
    last = -1
    for i,k in enumerate(kids):
        if not foldable(k): last = i
    # Otherwise the first two children stay objects whatever they hold: the
    # game reaches some objects' first and second child by position.
    if not (last == -1 and plain_group(node, is_root)):
        last = max(last, 1)
    tail = kids[last+1:]
    if not tail: return
    groups = {}
    for k in tail:
        p, st = part_of(k)
        groups.setdefault(st, []).append(p)
    node['children'] = kids[:last+1]
    if not node['children']: del node['children']
    comps = node.setdefault('components', [])
    for st, parts in groups.items():
        comp = {'class': 'ShapeSet'}
        if st: comp['isStatic'] = True
        comp['parts'] = parts
        comps.append(comp)
    # keep key order: components before children
    if 'children' in node:
        ch = node.pop('children'); node['children'] = ch
    stats[0] += len(tail); stats[1] += 1

for f,(h,d) in docs.items():
    before = stats[0]
    if 'objects' in d:
        for n in d['objects']: fold(n, True)
    else:
        fold(d, True)
    if stats[0] != before:
        text = '\n'.join(h + [fmt(d)]) + '\n'
        open(f,'w').write(text)
        print(f'{f}: folded {stats[0]-before} shapes')
print(f'{stats[0]} shapes folded into {stats[1]} shape sets')
