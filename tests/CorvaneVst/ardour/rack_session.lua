-- Drives CorvaneVst in a headless Ardour (Dummy backend): a bus with our
-- test sine, the plug-in and our test meter; selects the program named by
-- arg[3], measures the plug-in's gain, saves the session, loads it again
-- and measures once more. Prints "gain <before> <after>" on standard error.
-- Arguments: session folder, session name, program name.

local folder, name, program = arg[1], arg[2], arg[3]

local function say (...)
	local t = {}
	for _, v in ipairs ({...}) do t[#t + 1] = tostring (v) end
	io.stderr:write (table.concat (t, " "), "\n")
end

local function fail (text)
	say ("FAIL", text)
	os.exit (1)
end

-- Waits (at most 10 s) until test () holds; the engine runs in real time,
-- so waiting by samples rather than by the clock keeps a loaded machine from
-- measuring too early.
local function wait_for (test)
	for _ = 1, 200 do
		if test () then return true end
		ARDOUR.LuaAPI.usleep (50000)
	end
	return false
end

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

-- Headless Ardour scans no plug-ins unless asked to at start; the scan
-- then takes the cache that its VST scanner wrote.
ARDOUR.config ():set_discover_plugins_on_start (true)
ARDOUR.config ():set_hide_dummy_backend (false)
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("no Dummy backend") end
backend:set_device_name ("Silence")
backend:set_sample_rate (48000)
backend:set_buffer_size (256)
if AudioEngine:start (false) ~= 0 then fail ("the engine did not start") end

if not create_session (folder, name, 48000) then fail ("no session") end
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
