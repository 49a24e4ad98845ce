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
local route = Session:new_audio_route (2, 2, nil, 1, "Rack", ARDOUR.PresentationInfo.Flag.AudioBus,
                                       ARDOUR.PresentationInfo.max_order):front ()
local vst = ARDOUR.LuaAPI.new_plugin (Session, "Corvane Trion", ARDOUR.PluginType.LXVST, "")
if vst:isnil () then fail ("Corvane Trion not found among the scanned plug-ins") end
local sine = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test sine")
local sender = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test program change")
local meter = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test meter")
if sine:isnil () or sender:isnil () or meter:isnil () then fail ("test scripts not found") end
route:add_processor_by_index (sine, 0, nil, true)
route:add_processor_by_index (sender, 1, nil, true)
route:add_processor_by_index (vst, 2, nil, true)
route:add_processor_by_index (meter, 3, nil, true)

local plugin = vst:to_insert ():plugin (0)
local preset = plugin:preset_by_label (program)
if not preset then fail ("no program named " .. program) end
if not plugin:load_preset (preset) then fail ("program not loaded") end

local shm = meter:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
local send = sender:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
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
