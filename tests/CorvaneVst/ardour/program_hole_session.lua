-- Drives CorvaneVst in a headless Ardour (Dummy backend) at the buffer size
-- arg[5]: a bus with our test sine, our program-change sender, the plug-in
-- with the program named by arg[3] and our level windows. Once the program
-- plays, the windows are armed and a MIDI program change to program arg[4]
-- is sent in the same breath (the windows start at most one cycle before
-- it), and 1.5 s of what comes out is kept. Prints "windows <1500 mean
-- squares of 1 ms each>" on standard error. Arguments: session folder,
-- session name, program name, program number, buffer size.

local folder, name, program, number, buffer = arg[1], arg[2], arg[3], tonumber (arg[4]), tonumber (arg[5])

local start = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "session_start.lua")
local say, fail, wait_for = start.say, start.fail, start.wait_for

start.session (folder, name, buffer)
local route, sine, sender, vst, windows =
	start.rack ({"Corvane test sine", "Corvane test program change", "plug-in", "Corvane test level windows"})
start.load_program (vst, program)

local shm = start.shmem (windows)
local send = start.shmem (sender)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
-- Past the fades after the load, and the rack at its steady level.
ARDOUR.LuaAPI.usleep (1500000)
shm[1] = 1
send[1] = number + 1
if not wait_for (function () return shm[1] == 3 end) then fail ("the windows did not fill") end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
local t = {}
for w = 2, 1501 do t[#t + 1] = string.format ("%.9g", shm[w]) end
say ("windows", table.concat (t, " "))
close_session ()
