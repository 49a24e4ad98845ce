-- Drives CorvaneVst in a headless Ardour (Dummy backend) at the buffer size
-- arg[5]: a bus with our test sine, the plug-in and our transition
-- recorder. The program named by arg[4] is loaded through the host and
-- saved as a preset of Ardour's own, "<arg[4]> preset" (Ardour saves this
-- plug-in's presets as chunks); then, from the program named by arg[3],
-- two changes to the other one are recorded, each from the program playing
-- at its steady level: first the host's program change, then a load of
-- that preset. The recording starts at most one cycle before the call.
-- Prints "<program|preset> <zeros> <longest run> <first zero> <largest step
-- in the change> <largest step when steady> <1500 mean squares of 1 ms
-- each>" on standard error, once for each change. Last, from the first
-- program again, loads the preset and at once saves "<arg[4]> preset
-- again".
-- Arguments: session folder, session name, first program, second program,
-- buffer size.

local folder, name, first, second, buffer = arg[1], arg[2], arg[3], arg[4], tonumber (arg[5])

local start = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "session_start.lua")
local say, fail, wait_for = start.say, start.fail, start.wait_for

start.session (folder, name, buffer)
local route, sine, vst, recorder =
	start.rack ({"Corvane test sine", "plug-in", "Corvane test transition"})
local plugin = vst:to_insert ():plugin (0)
local shm = start.shmem (recorder)

Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
start.load_program (vst, second)
-- The program in the rack before Ardour asks for its chunk.
ARDOUR.LuaAPI.usleep (1500000)
local label = second .. " preset"
if not plugin:save_preset (label) then fail ("preset not saved") end
local preset = plugin:preset_by_label (label)
if not preset or not preset.user then fail ("no preset of Ardour's named " .. label) end

local function record (kind, change)
	start.load_program (vst, first)
	-- Past the fades after the load, and the rack at its steady level.
	ARDOUR.LuaAPI.usleep (1500000)
	shm[1] = 1
	if not wait_for (function () return shm[1] ~= 1 end) then fail ("the recorder did not start") end
	change ()
	if not wait_for (function () return shm[1] == 3 end) then fail ("the recording did not end") end
	local t = {kind}
	for i = 1502, 1506 do t[#t + 1] = string.format ("%.9g", shm[i]) end
	for w = 2, 1501 do t[#t + 1] = string.format ("%.9g", shm[w]) end
	say (table.concat (t, " "))
end

record ("program", function () start.load_program (vst, second) end)
record ("preset", function ()
	if not plugin:load_preset (preset) then fail ("preset not loaded") end
end)
-- Saved at once after a load, while the new rack is still being built: the
-- preset is to hold the program being loaded.
start.load_program (vst, first)
ARDOUR.LuaAPI.usleep (1500000)
if not plugin:load_preset (preset) then fail ("preset not loaded") end
if not plugin:save_preset (label .. " again") then fail ("preset not saved again") end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
close_session ()
