-- Drives CorvaneVst in a headless Ardour (Dummy backend): a bus with our
-- test sine, our program-change sender, the plug-in and our test meter.
-- Selects the program named by arg[3] through the host, measures the gain,
-- then sends a MIDI program change to program arg[4] while the transport
-- rolls and measures again. Prints "gains <before> <after>" on standard
-- error. Arguments: session folder, session name, program name, program
-- number.

local folder, name, program, number = arg[1], arg[2], arg[3], tonumber (arg[4])

local start = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "session_start.lua")
local say, fail, wait_for = start.say, start.fail, start.wait_for

start.session (folder, name, 256)
local route, sine, sender, vst, meter =
	start.rack ({"Corvane test sine", "Corvane test program change", "plug-in", "Corvane test meter"})
start.load_program (vst, program)

local shm = start.shmem (meter)
local send = start.shmem (sender)
local function gain ()
	shm[1] = 1
	if not wait_for (function () return shm[1] == 0 end) then fail ("the meter did not reset") end
	if not wait_for (function () return shm[3] >= 9600 end) then fail ("the engine stopped") end
	return math.sqrt (shm[2]) / (10 ^ (-12 / 20) / math.sqrt (2))
end

Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
if not wait_for (function () return shm[3] >= 24000 end) then fail ("the engine did not run") end
local before = gain ()
send[1] = number + 1
if not wait_for (function () return send[1] == 0 end) then fail ("the program change was not sent") end
-- The load and the fade-in after it.
shm[1] = 1
if not wait_for (function () return shm[1] == 0 end) then fail ("the meter did not reset") end
if not wait_for (function () return shm[3] >= 24000 end) then fail ("the engine stopped") end
local after = gain ()
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
say ("gains", string.format ("%.7f", before), string.format ("%.7f", after))
close_session ()
