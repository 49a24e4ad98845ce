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
	local shm = meter:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	if not wait_for (function () return shm[3] >= 24000 end) then fail ("the engine did not run") end
	shm[1] = 1
	if not wait_for (function () return shm[1] == 0 end) then fail ("the meter did not reset") end
	if not wait_for (function () return shm[3] >= 9600 end) then fail ("the engine stopped") end
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	return math.sqrt (shm[2]) / (10 ^ (-12 / 20) / math.sqrt (2))
end

start.session (folder, name, 256)
local route = Session:new_audio_route (2, 2, nil, 1, "Rack", ARDOUR.PresentationInfo.Flag.AudioBus,
                                       ARDOUR.PresentationInfo.max_order):front ()
local vst = ARDOUR.LuaAPI.new_plugin (Session, "Corvane Trion", ARDOUR.PluginType.LXVST, "")
if vst:isnil () then fail ("Corvane Trion not found among the scanned plug-ins") end
local sine = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test sine")
local meter = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test meter")
if sine:isnil () or meter:isnil () then fail ("test scripts not found") end
route:add_processor_by_index (sine, 0, nil, true)
route:add_processor_by_index (vst, 1, nil, true)
route:add_processor_by_index (meter, 2, nil, true)

local plugin = vst:to_insert ():plugin (0)
local preset = plugin:preset_by_label (program)
if not preset then fail ("no program named " .. program) end
if not plugin:load_preset (preset) then fail ("program not loaded") end
local before = measure (route)

Session:save_state ("", false, false, false, false, false)
close_session ()
if not load_session (folder, name) then fail ("session not loaded again") end
route = Session:route_by_name ("Rack")
if route:isnil () then fail ("no route after loading") end
local after = measure (route)
say ("gain", string.format ("%.7f", before), string.format ("%.7f", after))
close_session ()
