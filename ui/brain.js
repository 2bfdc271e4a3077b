'use strict';
// The one place that knows how the desktop shell exposes itself to the page.
// The shell injects window.__VELLUMAR__ = { invoke(name, args) -> Promise, listen(event, handler) }.
// invoke resolves with the command's JSON value or rejects with its message text;
// listen calls handler({ payload }) for each event of that name.
function vellumarBridge() {
  const b = window.__VELLUMAR__;
  return b && typeof b.invoke === 'function' ? b : null;
}

// The three-dimensional folder map of the Drive.
const VellumarBrain = (function () {
  const DEF = { center: 1, repel: 1, link: 1, linkDist: 1, order: 1, nodeSize: 1, linkWidth: 1, labels: 0.5, files: true, rotate: true, flat: false };
  const YEARS = { 2027: '#8fb6ff', 2026: '#38d6ff', 2025: '#5aa9e6', 2024: '#5d86c2', 2023: '#58739e' };
  const NUMBERED = { '01 ': '#b18cff', '02 ': '#3cf0a0', '03 ': '#2ee6c8', '04 ': '#ff8f6b', '05 ': '#c3d4ea' };
  function AREA(name) {
    const n = String(name || '');
    const y = /^(\d{4})학년도/.exec(n);
    if (y) return YEARS[y[1]] || '#6f8db5';
    if (n.startsWith('00 업무 세션') || n.startsWith('00 프로젝트 세션')) return '#ffb547';
    if (n.startsWith('00 ')) return '#8fa3bf';
    for (const k of Object.keys(NUMBERED)) if (n.startsWith(k)) return NUMBERED[k];
    return '#8aa0bf';
  }
  function convert(reply) {
    const folders = ((reply && reply.folders) || []).map((f) => {
      let m = Number(f.modified) || 0;
      if (m && m < 1e12) m *= 1000;
      return [String(f.name || ''), Number(f.parent), Number(f.files) || 0, Number(f.direct) || 0, m];
    });
    const depth = [], top = [];
    folders.forEach((f, i) => {
      if (i === 0) { depth[0] = 0; top[0] = -1; return; }
      const p = f[1] >= 0 && f[1] < i ? f[1] : 0;
      depth[i] = depth[p] + 1;
      top[i] = depth[i] === 1 ? i : top[p];
    });
    const recent = ((reply && reply.recent) || []).map((r) => ({ id: 'r:' + r.folder + ':' + r.modified + ':' + r.name, name: String(r.name || ''), folder: Number(r.folder), modified: Number(r.modified) || 0, mime: r.mime || '' }));
    return { folders, depth, top, recent, root: (reply && reply.root) || '', ms: reply && reply.ms };
  }
  function stripBracket(s) { return String(s).replace(/\s*[([][^)\]]*[)\]]\s*$/, ''); }

  function Layout(graph, opt, pos, depthLimit) {
    const pts = [], byKey = {}, links = [];
    const g = graph;
    const firstRing = [];
    g.folders.forEach((f, i) => { if (i > 0 && f[1] === 0) firstRing.push(i); });
    g.folders.forEach((f, i) => {
      if (g.depth[i] > depthLimit) return;
      const key = 'f' + i;
      let p = pos.get(key);
      const parent = i === 0 ? null : byKey['f' + f[1]] || null;
      if (!p) {
        if (i === 0) p = { x: 0, y: 0, z: 0 };
        else if (g.depth[i] === 1) {
          const k = firstRing.indexOf(i), n = firstRing.length;
          const phi = Math.acos(1 - 2 * (k + 0.5) / n), th = Math.PI * (1 + Math.sqrt(5)) * k;
          p = { x: 330 * Math.sin(phi) * Math.cos(th), y: 330 * Math.cos(phi), z: 330 * Math.sin(phi) * Math.sin(th) };
        } else {
          const c = parent ? parent.p : { x: 0, y: 0, z: 0 };
          const u = Math.random() * 2 - 1, t = Math.random() * 2 * Math.PI, s = Math.sqrt(1 - u * u), d = 30 + 25 * Math.random();
          p = { x: c.x + d * s * Math.cos(t), y: c.y + d * u, z: c.z + d * s * Math.sin(t) };
        }
        p.vx = 0; p.vy = 0; p.vz = 0;
        pos.set(key, p);
      }
      const node = { kind: 'folder', fi: i, key, p, depth: g.depth[i], r: i === 0 ? 9 : 1.6 + 2.4 * Math.log10(f[2] + 1),
        color: i === 0 ? '#e8f2ff' : AREA(g.folders[g.top[i]][0]), parent, children: [] };
      if (parent) { parent.children.push(node); links.push([parent, node]); }
      byKey[key] = node; pts.push(node);
    });
    if (opt.files) {
      g.recent.slice(0, 80).forEach((r) => {
        let fi = r.folder;
        while (fi > 0 && !byKey['f' + fi]) fi = g.folders[fi] ? g.folders[fi][1] : -1;
        const host = fi >= 0 ? byKey['f' + fi] : null;
        if (!host) return;
        let p = pos.get(r.id);
        if (!p) {
          const o = () => Math.random() * 30 - 15;
          p = { x: host.p.x + o(), y: host.p.y + o(), z: host.p.z + o(), vx: 0, vy: 0, vz: 0 };
          pos.set(r.id, p);
        }
        const node = { kind: 'file', file: r, key: r.id, p, depth: host.depth + 1, r: 1.7, color: 'rgb(224,247,255)', parent: host, children: [] };
        host.children.push(node); links.push([host, node]); byKey[r.id] = node; pts.push(node);
      });
    }
    const L = { pts, byKey, links, heat: 1, graph: g };
    function firstOf(n) { let m = n; while (m && m.depth > 1) m = m.parent; return m; }
    L.step = function () {
      const a = L.heat;
      links.forEach(([s, t]) => {
        const dx = t.p.x - s.p.x, dy = t.p.y - s.p.y, dz = t.p.z - s.p.z;
        const d = Math.sqrt(dx * dx + dy * dy + dz * dz) || 1;
        const rest = (t.kind === 'file' ? 14 : t.depth === 1 ? 300 : 22 + 3.2 * t.r + 6 * Math.sqrt(t.children.length)) * opt.linkDist;
        const f = (d - rest) / d * 0.07 * opt.link * a;
        t.p.vx -= dx * 0.8 * f; t.p.vy -= dy * 0.8 * f; t.p.vz -= dz * 0.8 * f;
        s.p.vx += dx * 0.2 * f; s.p.vy += dy * 0.2 * f; s.p.vz += dz * 0.2 * f;
      });
      if (opt.order > 0) {
        const k = 0.018 * opt.order * a;
        pts.forEach((n) => {
          if (n.depth === 0) return;
          const T = firstOf(n);
          if (!T) return;
          const R = (300 + (n.depth - 1) * 110) * opt.linkDist;
          const spread = n === T ? 0 : 0.55;
          const tl = Math.hypot(T.p.x, T.p.y, T.p.z) || 1, nl = Math.hypot(n.p.x, n.p.y, n.p.z) || 1;
          let ux = T.p.x / tl * (1 - spread) + n.p.x / nl * spread, uy = T.p.y / tl * (1 - spread) + n.p.y / nl * spread, uz = T.p.z / tl * (1 - spread) + n.p.z / nl * spread;
          const ul = Math.hypot(ux, uy, uz) || 1;
          ux /= ul; uy /= ul; uz /= ul;
          n.p.vx += (ux * R - n.p.x) * k; n.p.vy += (uy * R - n.p.y) * k; n.p.vz += (uz * R - n.p.z) * k;
        });
      }
      const C = 46 * Math.max(1, Math.sqrt(opt.repel));
      const grid = new Map();
      const cell = (n) => [Math.floor(n.p.x / C), Math.floor(n.p.y / C), Math.floor(n.p.z / C)];
      pts.forEach((n) => { const c = cell(n).join(','); if (!grid.has(c)) grid.set(c, []); grid.get(c).push(n); });
      pts.forEach((n) => {
        const [cx, cy, cz] = cell(n);
        for (let i = -1; i <= 1; i++) for (let j = -1; j <= 1; j++) for (let k = -1; k <= 1; k++) {
          const list = grid.get((cx + i) + ',' + (cy + j) + ',' + (cz + k));
          if (!list) continue;
          list.forEach((m) => {
            if (m === n) return;
            const dx = n.p.x - m.p.x, dy = n.p.y - m.p.y, dz = n.p.z - m.p.z;
            const d2 = dx * dx + dy * dy + dz * dz + 0.5;
            if (d2 > C * C) return;
            const f = (n.r + m.r + 4) * 9 * opt.repel * a / d2;
            n.p.vx += dx * f; n.p.vy += dy * f; n.p.vz += dz * f;
          });
        }
      });
      const ring = pts.filter((n) => n.depth === 1 && n.kind === 'folder');
      ring.forEach((n) => ring.forEach((m) => {
        if (m === n) return;
        const dx = n.p.x - m.p.x, dy = n.p.y - m.p.y, dz = n.p.z - m.p.z;
        const d2 = dx * dx + dy * dy + dz * dz + 1;
        const f = 2600 * opt.repel * a / d2 / Math.sqrt(d2);
        n.p.vx += dx * f; n.p.vy += dy * f; n.p.vz += dz * f;
      }));
      pts.forEach((n) => {
        const p = n.p;
        if (n.depth === 0) { p.x = p.y = p.z = 0; p.vx = p.vy = p.vz = 0; return; }
        p.vx -= p.x * 0.0016 * opt.center * a; p.vy -= p.y * 0.0016 * opt.center * a; p.vz -= p.z * 0.0016 * opt.center * a;
        if (opt.flat) p.vz -= p.z * 0.12;
        p.vx *= 0.78; p.vy *= 0.78; p.vz *= 0.78;
        p.x += p.vx; p.y += p.vy; p.z += p.vz;
      });
      L.heat = Math.max(0.012, 0.99 * a);
    };
    return L;
  }

  function loadOptions() {
    let o = {};
    try { o = JSON.parse(window.localStorage.getItem('vellumar.brain') || '{}') || {}; } catch (e) { o = {}; }
    return Object.assign({}, DEF, typeof o === 'object' && !Array.isArray(o) ? o : {});
  }

  function mount(canvas, hooks) {
    const opt = loadOptions();
    const pos = new Map();
    let graph = null, lay = null, depth = 3, sel = null, hover = null, follow = null, running = false, raf = 0;
    const cam = { yaw: 0.5, pitch: -0.32, dist: 1050, zoom: 1, fit: 400, tx: 0, ty: 0, tz: 0, goal: null, extent: 120, last: 0 };
    let fps = 60, lastT = 0;
    const ctx = canvas.getContext ? canvas.getContext('2d') : null;

    function saveOptions() { try { window.localStorage.setItem('vellumar.brain', JSON.stringify(opt)); } catch (e) { /* drawing goes on */ } }
    function pathOf(fi) { const names = []; let i = fi; while (i > 0) { names.unshift(graph.folders[i][0]); i = graph.folders[i][1]; } return names; }
    // The Drive root as this PC writes it tells the separator: a POSIX path starts with "/".
    function full(names) {
      if (!graph.root) return '';
      return window.pathJoin(graph.root, ...names);
    }
    function info(n) {
      if (!n) return null;
      if (n.kind === 'file') {
        const path = pathOf(n.file.folder);
        return { kind: 'file', name: n.file.name, path, modified: n.file.modified, full: graph.root ? full(path.concat([n.file.name])) : '' };
      }
      const f = graph.folders[n.fi];
      const kids = graph.folders.map((g, i) => [g, i]).filter(([g, i]) => i > 0 && g[1] === n.fi).sort((a, b) => b[0][2] - a[0][2]);
      const path = pathOf(n.fi);
      return { kind: 'folder', fi: n.fi, name: n.fi === 0 ? '내 드라이브' : f[0], path, files: f[2], direct: f[3], modified: f[4],
        subs: kids.slice(0, 16).map(([g, i]) => ({ fi: i, name: g[0], files: g[2] })), more: Math.max(0, kids.length - 16), full: full(path) };
    }
    function rebuild(heat) {
      if (!graph) return;
      const selKey = sel && sel.key, folKey = follow && follow.key;
      lay = Layout(graph, opt, pos, depth);
      lay.heat = heat;
      sel = selKey ? lay.byKey[selKey] || null : null;
      follow = folKey ? lay.byKey[folKey] || null : null;
    }
    function measure(n) {
      let e = 40;
      const walk = (m) => m.children.forEach((c) => { e = Math.max(e, Math.hypot(c.p.x - n.p.x, c.p.y - n.p.y, c.p.z - n.p.z)); walk(c); });
      walk(n);
      cam.extent = e;
    }
    function select(n) {
      sel = n || null;
      follow = n ? (n.kind === 'file' ? n.parent : n) : null;
      cam.zoom = 1;
      if (n && n.kind === 'folder' && n.fi !== 0 && Math.hypot(n.p.x, n.p.y, n.p.z) > 1) {
        cam.goal = { yaw: Math.atan2(-n.p.x, -n.p.z), pitch: Math.max(-1.35, Math.min(1.35, Math.atan2(-n.p.y, Math.hypot(n.p.x, n.p.z)))) };
      }
      if (follow) measure(follow);
      if (hooks.onSelect) hooks.onSelect(info(sel));
    }
    function size() { const r = canvas.getBoundingClientRect(); return [r.width, r.height]; }
    function project(p, W, H) {
      const F = 1.05 * Math.min(W, H);
      const x = p.x - cam.tx, y = p.y - cam.ty, z = p.z - cam.tz;
      const cy = Math.cos(cam.yaw), sy = Math.sin(cam.yaw), cp = Math.cos(cam.pitch), sp = Math.sin(cam.pitch);
      const x1 = x * cy - z * sy, z1 = x * sy + z * cy;
      const y2 = y * cp - z1 * sp, z2 = y * sp + z1 * cp + cam.dist;
      const s = F / Math.max(z2, 20);
      return { x: W / 2 + x1 * s, y: H / 2 + y2 * s, z: z2, s, vis: z2 > 20 };
    }
    function frame(t) {
      if (!running) return;
      raf = window.requestAnimationFrame(frame);
      const [W, H] = size();
      if (!lay || !W || !H || !ctx) return;
      if (lastT) fps += (1000 / Math.max(1, t - lastT) - fps) * 0.05;
      lastT = t;
      if (!isFinite(cam.dist)) cam.dist = 1050;
      if (lay.heat > 0.02) lay.step();
      if (lay.heat > 0.2) lay.step();
      if (opt.rotate && !sel && Date.now() - cam.last > 5000) cam.yaw += 0.0011;
      if (cam.goal) {
        const dy = ((cam.goal.yaw - cam.yaw + 3 * Math.PI) % (2 * Math.PI)) - Math.PI, dp = cam.goal.pitch - cam.pitch;
        cam.yaw += 0.08 * dy; cam.pitch += 0.08 * dp;
        if (Math.abs(dy) < 0.002 && Math.abs(dp) < 0.002) cam.goal = null;
      }
      if (follow && lay.heat > 0.05) measure(follow);
      const tgt = follow ? follow.p : { x: 0, y: 0, z: 0 };
      cam.tx += (tgt.x - cam.tx) * 0.07; cam.ty += (tgt.y - cam.ty) * 0.07; cam.tz += (tgt.z - cam.tz) * 0.07;
      const ds = lay.pts.map((n) => Math.hypot(n.p.x, n.p.y, n.p.z)).sort((a, b) => a - b);
      cam.fit += ((ds[Math.floor(0.95 * ds.length)] || 0) - cam.fit) * 0.05;
      const m = Math.min(W, H), F = 1.05 * m;
      const base = follow ? Math.max(170, 2.6 * cam.extent) : cam.fit * F / (0.46 * m);
      cam.dist += (Math.max(120, base * cam.zoom) - cam.dist) * 0.1;
      draw(W, H);
    }
    function draw(W, H) {
      const dpr = Math.min(2, window.devicePixelRatio || 1);
      if (canvas.width !== Math.round(W * dpr)) { canvas.width = Math.round(W * dpr); canvas.height = Math.round(H * dpr); }
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      const bg = ctx.createRadialGradient(0.5 * W, 0.45 * H, 0, 0.5 * W, 0.45 * H, 0.75 * Math.max(W, H));
      bg.addColorStop(0, '#0d2140'); bg.addColorStop(1, '#040912');
      ctx.fillStyle = bg; ctx.fillRect(0, 0, W, H);
      ctx.strokeStyle = 'rgba(56,214,255,0.045)'; ctx.lineWidth = 1;
      ctx.beginPath();
      for (let x = (W / 2) % 48; x < W; x += 48) { ctx.moveTo(x, 0); ctx.lineTo(x, H); }
      for (let y = (H / 2) % 48; y < H; y += 48) { ctx.moveTo(0, y); ctx.lineTo(W, y); }
      ctx.stroke();
      ctx.strokeStyle = 'rgba(56,214,255,0.12)';
      [0.22, 0.4].forEach((k) => { ctx.beginPath(); ctx.arc(W / 2, H / 2, k * Math.min(W, H), 0, 2 * Math.PI); ctx.stroke(); });
      ctx.beginPath(); ctx.moveTo(W / 2 - 10, H / 2); ctx.lineTo(W / 2 + 10, H / 2); ctx.moveTo(W / 2, H / 2 - 10); ctx.lineTo(W / 2, H / 2 + 10); ctx.stroke();
      const pr = new Map();
      lay.pts.forEach((n) => pr.set(n, project(n.p, W, H)));
      const f = sel || hover;
      const focus = new Set();
      if (f) { focus.add(f); if (f.parent) focus.add(f.parent); f.children.forEach((c) => focus.add(c)); let a = f.parent; while (a) { focus.add(a); a = a.parent; } }
      const fog = (q) => Math.max(0.12, Math.min(1, 1.35 - q.z / (1.9 * cam.dist)));
      ctx.lineWidth = 0.7 * opt.linkWidth;
      ctx.strokeStyle = 'rgba(56,214,255,' + (focus.size ? 0.05 : 0.14) + ')';
      ctx.beginPath();
      lay.links.forEach(([a, b]) => { const p = pr.get(a), q = pr.get(b); if (p.vis && q.vis) { ctx.moveTo(p.x, p.y); ctx.lineTo(q.x, q.y); } });
      ctx.stroke();
      if (focus.size) {
        ctx.lineWidth = 1.2 * opt.linkWidth; ctx.strokeStyle = 'rgba(56,214,255,0.85)';
        ctx.beginPath();
        lay.links.forEach(([a, b]) => { if (!focus.has(a) || !focus.has(b)) return; const p = pr.get(a), q = pr.get(b); if (p.vis && q.vis) { ctx.moveTo(p.x, p.y); ctx.lineTo(q.x, q.y); } });
        ctx.stroke();
      }
      const order = lay.pts.filter((n) => pr.get(n).vis).sort((a, b) => pr.get(b).z - pr.get(a).z);
      const rad = (n) => Math.max(0.6, Math.min(22, n.r * pr.get(n).s * opt.nodeSize));
      ctx.globalCompositeOperation = 'lighter';
      order.forEach((n) => {
        const q = pr.get(n), r = rad(n);
        if (r <= 2.2 || (focus.size && !focus.has(n))) return;
        const gr = ctx.createRadialGradient(q.x, q.y, 0, q.x, q.y, 3.2 * r);
        gr.addColorStop(0, 'rgba(56,214,255,' + (0.35 * fog(q)) + ')'); gr.addColorStop(1, 'rgba(56,214,255,0)');
        ctx.fillStyle = gr; ctx.beginPath(); ctx.arc(q.x, q.y, 3.2 * r, 0, 2 * Math.PI); ctx.fill();
      });
      ctx.globalCompositeOperation = 'source-over';
      const now = Date.now();
      order.forEach((n) => {
        const q = pr.get(n), r = rad(n);
        let alpha = fog(q);
        if (focus.size && !focus.has(n)) { if (q.z < 0.8 * cam.dist) return; alpha *= 0.18; }
        ctx.globalAlpha = alpha;
        ctx.fillStyle = n.color; ctx.beginPath(); ctx.arc(q.x, q.y, r, 0, 2 * Math.PI); ctx.fill();
        if (r > 3) { ctx.globalAlpha = 0.55 * alpha; ctx.fillStyle = '#fff'; ctx.beginPath(); ctx.arc(q.x, q.y, 0.38 * r, 0, 2 * Math.PI); ctx.fill(); }
        const mod = n.kind === 'folder' ? graph.folders[n.fi][4] : n.file.modified;
        if (n.kind === 'folder' && n.fi !== 0 && mod && now - mod < 86400000 && alpha > 0.3 && r > 2.5) {
          const k = (now % 2400) / 2400;
          ctx.globalAlpha = 0.4 * (1 - k); ctx.strokeStyle = 'rgb(255,181,71)'; ctx.lineWidth = 1;
          ctx.beginPath(); ctx.arc(q.x, q.y, r + 3 + 10 * k, 0, 2 * Math.PI); ctx.stroke();
        }
        if (n.kind === 'file' && mod && now - mod < 600000) {
          const k = (now % 1600) / 1600;
          ctx.globalAlpha = 0.95 * (1 - k); ctx.strokeStyle = '#38d6ff'; ctx.lineWidth = 1.2;
          ctx.beginPath(); ctx.arc(q.x, q.y, r + 2 + 14 * k, 0, 2 * Math.PI); ctx.stroke();
        }
        if (n === sel) {
          ctx.globalAlpha = 1; ctx.strokeStyle = '#38d6ff'; ctx.lineWidth = 1.6;
          const base = now / 900;
          for (let i = 0; i < 4; i++) { ctx.beginPath(); ctx.arc(q.x, q.y, r + 7, base + i * Math.PI / 2, base + i * Math.PI / 2 + 0.9); ctx.stroke(); }
        }
      });
      ctx.globalAlpha = 1;
      labels(order, pr, focus, rad, fog);
      hud(W, H);
    }
    function labelText(n, long) {
      let t = n.kind === 'file' ? n.file.name : n.fi === 0 ? '내 드라이브' : stripBracket(graph.folders[n.fi][0]);
      const max = long ? 40 : 18;
      const cs = Array.from(t);
      if (cs.length > max) t = cs.slice(0, max - 1).join('') + '…';
      return t;
    }
    function labels(order, pr, focus, rad, fog) {
      const cand = new Set();
      if (hover) cand.add(hover);
      if (sel) cand.add(sel);
      if (opt.labels > 0) {
        order.forEach((n) => {
          if (focus.size) { if (focus.has(n) && n.kind === 'folder') cand.add(n); }
          else if (n.depth <= 1 || (n.kind === 'folder' && rad(n) > 14 - 12 * opt.labels)) cand.add(n);
        });
      }
      const rank = (n) => (n === hover || n === sel ? 1e6 : 0) + (n.depth === 0 ? 1e5 : 0) + 100 * rad(n) - n.depth;
      const placed = [];
      [...cand].filter((n) => pr.get(n).vis).sort((a, b) => rank(b) - rank(a)).forEach((n) => {
        const q = pr.get(n), hot = n === hover || n === sel;
        ctx.font = (hot ? 'bold 14px' : n.depth <= 1 ? '600 12.5px' : '12px') + ' "Malgun Gothic", sans-serif';
        const t = labelText(n, hot);
        const w = ctx.measureText(t).width + 4;
        const box = [q.x - w / 2, q.y + 3, w, 17];
        const hit = placed.some((b) => b[0] < box[0] + box[2] && box[0] < b[0] + b[2] && b[1] < box[1] + box[3] && box[1] < b[1] + b[3]);
        if (hit && !hot) return;
        placed.push(box);
        if (hot) {
          ctx.fillStyle = 'rgba(6,14,28,0.85)'; ctx.fillRect(box[0], box[1], box[2], box[3]);
          ctx.strokeStyle = 'rgba(56,214,255,0.6)'; ctx.strokeRect(box[0], box[1], box[2], box[3]);
          ctx.fillStyle = '#fff';
        } else ctx.fillStyle = 'rgba(216,236,255,' + (focus.size ? 0.9 : 0.85 * fog(q)) + ')';
        ctx.textAlign = 'center'; ctx.textBaseline = 'top';
        ctx.fillText(t, q.x, q.y + 5);
      });
    }
    function hud(W, H) {
      ctx.font = '11px Consolas, "Cascadia Mono", monospace';
      ctx.textAlign = 'left'; ctx.textBaseline = 'top';
      const vis = lay.pts.length, all = graph.folders.length + Math.min(80, graph.recent.length);
      const today = graph.folders.filter((f) => f[4] && Date.now() - f[4] < 86400000).length;
      const left = [['NODES', vis + '/' + all], ['LINKS', String(lay.links.length)], ['DEPTH', depth > 5 ? 'ALL' : String(depth)],
        ['FILES', String(lay.pts.filter((n) => n.kind === 'file').length)], ['TODAY', String(today)]];
      const deg = ((Math.round(cam.yaw * 180 / Math.PI) % 360) + 360) % 360;
      const right = [['YAW', String(deg)], ['PITCH', String(Math.round(cam.pitch * 180 / Math.PI))], ['ZOOM', (1 / cam.zoom).toFixed(2) + 'x'],
        ['FPS', String(Math.round(fps))], ['SIM', lay.heat > 0.02 ? 'RUN' : 'IDLE']];
      const put = (rows, x, align) => rows.forEach((r, i) => {
        ctx.textAlign = align;
        ctx.fillStyle = 'rgba(125,156,192,0.9)'; ctx.fillText(r[0], align === 'left' ? x : x - 70, 10 + 15 * i);
        ctx.fillStyle = '#38d6ff'; ctx.fillText(r[1], align === 'left' ? x + 50 : x, 10 + 15 * i);
      });
      put(left, 12, 'left');
      put(right, W - 12, 'right');
      ctx.strokeStyle = 'rgba(56,214,255,0.5)'; ctx.lineWidth = 1;
      [[4, 4, 1, 1], [W - 4, 4, -1, 1], [4, H - 4, 1, -1], [W - 4, H - 4, -1, -1]].forEach(([x, y, sx, sy]) => {
        ctx.beginPath(); ctx.moveTo(x, y + 14 * sy); ctx.lineTo(x, y); ctx.lineTo(x + 14 * sx, y); ctx.stroke();
      });
    }
    function pick(ev) {
      if (!lay) return null;
      const r = canvas.getBoundingClientRect(), [W, H] = [r.width, r.height];
      const mx = ev.clientX - r.left, my = ev.clientY - r.top;
      let best = null, bz = Infinity;
      lay.pts.forEach((n) => {
        const q = project(n.p, W, H);
        if (!q.vis) return;
        const rr = Math.max(0.6, Math.min(22, n.r * q.s * opt.nodeSize));
        if (Math.hypot(q.x - mx, q.y - my) <= Math.max(7, rr + 4) && q.z < bz) { best = n; bz = q.z; }
      });
      return best;
    }
    let drag = null;
    canvas.tabIndex = 0;
    canvas.addEventListener('pointerdown', (e) => { cam.last = Date.now(); cam.goal = null; drag = { x: e.clientX, y: e.clientY, moved: 0 }; canvas.focus(); });
    window.addEventListener('pointermove', (e) => {
      if (drag) {
        const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
        drag.moved += Math.abs(dx) + Math.abs(dy); drag.x = e.clientX; drag.y = e.clientY;
        cam.yaw += 0.006 * dx; cam.pitch = Math.max(-1.45, Math.min(1.45, cam.pitch + 0.006 * dy)); cam.last = Date.now();
      } else if (e.target === canvas) {
        hover = pick(e);
        canvas.classList.toggle('pointing', !!hover);
      }
    });
    window.addEventListener('pointerup', (e) => { if (drag && drag.moved < 5 && e.target === canvas) select(pick(e)); drag = null; });
    canvas.addEventListener('dblclick', (e) => { const n = pick(e); if (n && hooks.onOpen) hooks.onOpen(info(n)); });
    canvas.addEventListener('wheel', (e) => { e.preventDefault(); cam.last = Date.now(); cam.zoom = Math.max(0.15, Math.min(4, cam.zoom * Math.pow(1.0015, e.deltaY))); }, { passive: false });
    canvas.addEventListener('keydown', (e) => {
      cam.last = Date.now();
      if (e.key === 'Escape') select(null);
      else if (e.key === 'r' || e.key === 'R') { select(null); cam.zoom = 1; cam.yaw = 0.5; cam.pitch = -0.32; }
      else if (e.key === '+' || e.key === '=') cam.zoom = Math.max(0.15, cam.zoom / 1.2);
      else if (e.key === '-') cam.zoom = Math.min(4, cam.zoom * 1.2);
    });

    return {
      load(reply) {
        graph = convert(reply);
        rebuild(1);
        if (hooks.onLoad) hooks.onLoad(graph);
      },
      depth: () => depth,
      setDepth(d) { depth = d; rebuild(Math.max(0.6, lay ? lay.heat : 0.6)); },
      setOption(k, v) { opt[k] = v; saveOptions(); if (k === 'files') rebuild(Math.max(0.6, lay ? lay.heat : 0.6)); if (lay) lay.heat = Math.max(0.5, lay.heat); },
      options: opt,
      focusFolder(i) {
        if (!graph || !graph.folders[i]) return;
        if (graph.depth[i] > depth) { depth = graph.depth[i]; rebuild(Math.max(0.6, lay.heat)); if (hooks.onDepth) hooks.onDepth(depth); }
        select(lay.byKey['f' + i] || null);
      },
      clear() { select(null); },
      find(text) {
        const q = String(text || '').replace(/\s+/g, '').toLowerCase();
        if (!q || !graph) return [];
        return graph.folders.map((f, i) => [f, i]).filter(([f, i]) => i > 0 && f[0].replace(/\s+/g, '').toLowerCase().includes(q))
          .map(([f, i]) => ({ fi: i, name: f[0], path: pathOf(f[1]).join(' › '), files: f[2],
            score: (f[0].replace(/\s+/g, '').toLowerCase().startsWith(q) ? 0 : 1e6) + 1000 * graph.depth[i] - Math.min(999, f[2]) }))
          .sort((a, b) => a.score - b.score).slice(0, 8).map((h) => ({ fi: h.fi, name: h.name, path: h.path, files: h.files }));
      },
      resetView() { cam.zoom = 1; cam.yaw = 0.5; cam.pitch = -0.32; select(null); },
      start() { if (running) return; running = true; raf = window.requestAnimationFrame(frame); },
      stop() { running = false; window.cancelAnimationFrame(raf); },
      tops() {
        if (!graph) return [];
        return graph.folders.map((f, i) => [f, i]).filter(([f, i]) => graph.depth[i] === 1 && f[2] > 0).sort((a, b) => b[0][2] - a[0][2]).slice(0, 12)
          .map(([f, i]) => ({ fi: i, name: stripBracket(f[0]), color: AREA(f[0]) }));
      },
      layout: () => lay,
    };
  }
  return { Layout, convert, mount, DEF, AREA };
}());
window.VellumarBrain = VellumarBrain;
