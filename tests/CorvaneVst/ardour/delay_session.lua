-- Drives CorvaneVst in a headless Ardour (Dummy backend) at the buffer size
-- arg[4]: a bus with our click, the plug-in with the program named by
-- arg[3] and our recorder. One click, then two seconds of what comes out.
-- Prints "windows <200 largest magnitudes of 10 ms each>" on standard error.
-- Arguments: session folder, session name, program name, buffer size.

local folder, name, program, buffer = arg[1], arg[2], arg[3], tonumber (arg[4])

local start = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "session_start.lua")
local say, fail, wait_for = start.say, start.fail, start.wait_for

start.session (folder, name, buffer)
local route, click, vst, recorder = start.rack ({"Corvane test click", "plug-in", "Corvane test recorder"})
start.load_program (vst, program)

local tap = start.shmem (click)
local shm = start.shmem (recorder)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
-- Past the fades after the load.
ARDOUR.LuaAPI.usleep (1000000)
shm[1] = 1
tap[1] = 1
if not wait_for (function () return shm[1] == 3 end) then fail ("nothing recorded") end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
local t = {}
for w = 2, 201 do t[#t + 1] = string.format ("%.7g", shm[w]) end
say ("windows " .. table.concat (t, " "))
close_session ()
