#pragma once
// The built-in debugger script: it runs in the debugger's own global, where
// the engine's Debugger constructor and the natives of the debugger engine
// are defined:
//   kxKnownScript(url): records the file of a new script; the lines at which
//     its scripts must stop (an empty array when none).
//   kxShouldStop(frameId, offset, fromBreakpoint, url, line): whether the
//     line just reached stops.
//   kxStop(stack, frameId, callerId): the stop itself; returns once the
//     script may go on. stack holds file, function and line of each frame,
//     innermost first; callerId is 0 when the caller is program code or none.
//   kxFormatNumber(n): the text of a number in a listing.
//   kxDescribeObject(object): "Class,0xHHHHHHHH" for a wrapper of a live
//     program object, null otherwise.
// The functions whose names begin with "kx" below are called by the engine.

namespace GWDebugger {

inline constexpr char kScriptName[] = "kxdebugger.js";

inline constexpr char kScript[] = R"JS(
"use strict";

var dbg = new Debugger();
dbg.addAllGlobalsAsDebuggees();
dbg.onNewGlobalObject = function (global) { dbg.addDebuggee(global); };

var kEvalUrl = "debugger eval code";
// The newest frame when each running entry from program code began (null
// when there was none): a stack ends there.
var marks = [];
var frameIds = new WeakMap();
var nextFrameId = 1;
// The frame of the stop in progress, and whether the client's evaluation or
// listing is running (its code reports nothing).
var current = null;
var busy = false;
// Per script, the offsets at which a line begins.
var lineStarts = new WeakMap();
var FAILED = {};

var breakpoint = { hit: function (frame) { return report(frame, true); } };

function idOf(frame) {
  var id = frameIds.get(frame);
  if (!id) {
    id = nextFrameId++;
    frameIds.set(frame, id);
  }
  return id;
}

function boundary() { return marks.length ? marks[marks.length - 1] : null; }

function lineOf(frame) { return frame.script.getOffsetLocation(frame.offset).lineNumber; }

function nameOf(frame) {
  var callee = frame.callee;
  return callee ? (callee.name || callee.displayName || "") : "";
}

function report(frame, fromBreakpoint) {
  if (busy || current || !frame.script) return undefined;
  var id = idOf(frame);
  if (!kxShouldStop(id, frame.offset, fromBreakpoint, frame.script.url, lineOf(frame))) return undefined;
  var end = boundary();
  var stack = [];
  for (var f = frame; f && f !== end && f.script; f = f.older) stack.push(f.script.url, nameOf(f), lineOf(f));
  var caller = frame.older;
  var callerId = caller && caller !== end && caller.script ? idOf(caller) : 0;
  current = frame;
  try {
    kxStop(stack, id, callerId);
  } finally {
    current = null;
  }
  return undefined;
}

// Breakpoints.

function forEachScript(script, action) {
  action(script);
  for (var child of script.getChildScripts()) forEachScript(child, action);
}

function setLines(script, lines) {
  script.clearBreakpoint(breakpoint);
  for (var line of lines)
    for (var offset of script.getLineOffsets(line)) script.setBreakpoint(offset, breakpoint);
}

function kxSetBreakpoints(url, lines) {
  for (var script of dbg.findScripts({ url: url })) setLines(script, lines);
}

dbg.onNewScript = function (script) {
  if (script.url === kEvalUrl) return;
  var lines = kxKnownScript(script.url);
  if (lines.length) forEachScript(script, function (s) { setLines(s, lines); });
};

function kxKnownUrls() {
  var urls = new Set();
  for (var script of dbg.findScripts()) if (script.url !== kEvalUrl) urls.add(script.url);
  return Array.from(urls);
}

// Steps: each line that begins in a frame is reported.

function startsLine(script, offset) {
  var starts = lineStarts.get(script);
  if (!starts) {
    starts = new Set();
    script.getAllOffsets().forEach(function (offsets) { for (var o of offsets) starts.add(o); });
    lineStarts.set(script, starts);
  }
  return starts.has(offset);
}

function onStep() {
  if (!this.script || !startsLine(this.script, this.offset)) return undefined;
  return report(this, false);
}

function onEnterFrame(frame) { frame.onStep = onStep; }

function kxSetStepping(on) {
  dbg.onEnterFrame = on ? onEnterFrame : undefined;
  for (var f = dbg.getNewestFrame(); f; f = f.older) if (f.script) f.onStep = on ? onStep : undefined;
}

// Entries from program code.

function kxMark() { marks.push(dbg.getNewestFrame()); }
function kxUnmark() { marks.pop(); }

// Evaluation and listing in the stopped frame.

function run(work) {
  busy = true;
  try {
    return work();
  } finally {
    busy = false;
  }
}

function kxEval(text) {
  if (!current) return { notStopped: true };
  return run(function () {
    var completion = current.eval(text);
    if (!completion || "throw" in completion) return { failed: true };
    var value = completion.return;
    if (value === null || value === undefined) return {};
    if (!(value instanceof Debugger.Object)) return { text: String(value) };
    var toText = current.script.global.getOwnPropertyDescriptor("String");
    var made = toText && toText.value && toText.value.call(undefined, value);
    return { text: made && typeof made.return === "string" ? made.return : "" };
  });
}

// The value of a property by its descriptor, getters called; FAILED when
// it cannot be read.
function valueOf(object, descriptor) {
  if (!descriptor) return undefined;
  if ("value" in descriptor) return descriptor.value;
  if (!descriptor.get) return undefined;
  var completion = descriptor.get.call(object);
  return completion && "return" in completion ? completion.return : FAILED;
}

function describe(value) {
  if (value === null) return "null,null";
  if (value === undefined) return "void,void";
  switch (typeof value) {
    case "number": {
      var text = kxFormatNumber(value);
      if (typeof text !== "string") throw "WriteInfo.Number.Failed";
      return "Number," + text;
    }
    case "string": return "String," + value;
    case "object": break;
    default: return "Unknown,AskQuimbo";
  }
  // Not a value of the debuggee: a variable optimized out or not yet set.
  if (!(value instanceof Debugger.Object)) return null;
  if (value.class === "Array") {
    var length = valueOf(value, value.getOwnPropertyDescriptor("length"));
    var out = "Array," + length;
    for (var i = 0; i < length; i++) {
      var element;
      try {
        element = valueOf(value, value.getOwnPropertyDescriptor(String(i)));
      } catch (e) {
        element = FAILED;
      }
      var described = element === FAILED ? null : describe(element);
      if (described === null) throw "WriteInfo.Array.Index.Failed";
      out += "," + described;
    }
    return out;
  }
  if (value.callable) return "Function,Function";
  var wrapped = kxDescribeObject(value.unsafeDereference());
  return wrapped === null ? "Object,AskQuimbo" : wrapped;
}

function frameAt(depth) {
  var end = boundary();
  var frame = current;
  for (var i = 0; i < depth; i++) {
    frame = frame.older;
    if (!frame || frame === end || !frame.script) return null;
  }
  return frame;
}

function kxList(depth) {
  if (!current) return { notStopped: true };
  var frame = frameAt(depth);
  if (!frame) return { error: "ListAllVariable.StackDepth.Invalid" };
  return run(function () {
    var parts = "";
    var count = 0;
    function add(name, read) {
      var described = null;
      try {
        var value = read();
        if (value !== FAILED) described = describe(value);
      } catch (e) {
        if (typeof e === "string") throw e;
      }
      parts += "," + name + "," + (described === null ? "AskQuimbo,AskQuimbo" : described);
      if (described !== null) count++;
    }
    function addOwn(object, prefix) {
      for (var name of object.getOwnPropertyNames()) {
        var descriptor = object.getOwnPropertyDescriptor(name);
        if (descriptor && descriptor.enumerable) add(prefix + name, function () { return valueOf(object, descriptor); });
      }
    }
    try {
      addOwn(frame.script.global, "");
      for (var env = frame.environment; env && env.type === "declarative"; env = env.parent) {
        for (var name of env.names())
          if (name !== "arguments") add(name, function () { return env.getVariable(name); });
        if (env.calleeScript === frame.script) break;
      }
      if (frame.this instanceof Debugger.Object) addOwn(frame.this, "this.");
    } catch (e) {
      if (typeof e === "string") return { error: e };
      throw e;
    }
    return { listing: "<" + count + parts + ">" };
  });
}

// Teardown: nothing of the debugger stays in the debuggees.
function kxShutDown() {
  dbg.onNewGlobalObject = undefined;
  dbg.onNewScript = undefined;
  kxSetStepping(false);
  dbg.clearAllBreakpoints();
  dbg.removeAllDebuggees();
}
)JS";

}  // namespace GWDebugger
