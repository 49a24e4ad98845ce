-- Drives CorvaneVst in a headless Ardour (Dummy backend): a bus with our
-- test sine, the plug-in and our test meter; selects the program named by
-- arg[3], measures the plug-in's gain, saves the session, loads it again
-- and measures once more. Prints "gain <before> <after>" on standard error.
-- Arguments: session folder, session name, program name.

local folder, name, program = arg[1], arg[2], arg[3]

local start = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "session_start.lua")
local say, fail, wait_for = start.say, start.fail, start.wait_for

-- The gain of the plug-in on the sine once its fade-in is over: the meter's
-- RMS over 0.2 s against the sine's RMS.
local function measure (route)
	local meter = route:nth_plugin (2)
	if meter:isnil () then fail ("no meter after loading") end
	local shm = start.shmem (meter)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	if not wait_for (function () return shm[3] >= 24000 end) then fail ("the engine did not run") end
	shm[1] = 1
	if not wait_for (function () return shm[1] == 0 end) then fail ("the meter did not reset") end
	if not wait_for (function () return shm[3] >= 9600 end) then fail ("the engine stopped") end
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	return math.sqrt (shm[2]) / (10 ^ (-12 / 20) / math.sqrt (2))
end

start.session (folder, name, 256)
local route, sine, vst, meter = start.rack ({"Corvane test sine", "plug-in", "Corvane test meter"})
start.load_program (vst, program)
local before = measure (route)

Session:save_state ("", false, false, false, false, false)
close_session ()
if not load_session (folder, name) then fail ("session not loaded again") end
route = Session:route_by_name ("Rack")
if route:isnil () then fail ("no route after loading") end
local after = measure (route)
say ("gain", string.format ("%.7f", before), string.format ("%.7f", after))
close_session ()
