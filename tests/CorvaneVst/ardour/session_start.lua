-- What every session script of these tests starts with, loaded by each from
-- beside itself: their messages, their wait, a headless Ardour on the Dummy
-- backend at 48 kHz with a new session, and the plug-in and our test
-- scripts put on a bus.

local start = {}

function start.say (...)
	local t = {}
	for _, v in ipairs ({...}) do t[#t + 1] = tostring (v) end
	io.stderr:write (table.concat (t, " "), "\n")
end

function start.fail (text)
	start.say ("FAIL", text)
	os.exit (1)
end

-- Waits (at most 15 s) until test () holds; the engine runs in real time,
-- so waiting by samples rather than by the clock keeps a loaded machine from
-- measuring too early.
function start.wait_for (test)
	for _ = 1, 750 do
		if test () then return true end
		ARDOUR.LuaAPI.usleep (20000)
	end
	return false
end

-- The engine at buffer frames a cycle and a session of name in folder.
-- With manual, busses are connected only where a script connects them (new
-- ones go to the master otherwise).
function start.session (folder, name, buffer, manual)
	-- Headless Ardour scans no plug-ins unless asked to at start; the scan
	-- then takes the cache that its VST scanner wrote.
	ARDOUR.config ():set_discover_plugins_on_start (true)
	ARDOUR.config ():set_hide_dummy_backend (false)
	if manual then
		ARDOUR.config ():set_output_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
		ARDOUR.config ():set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
	end
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	if not backend then start.fail ("no Dummy backend") end
	backend:set_device_name ("Silence")
	backend:set_sample_rate (48000)
	backend:set_buffer_size (buffer)
	if AudioEngine:start (false) ~= 0 then start.fail ("the engine did not start") end
	if backend:buffer_size () ~= buffer then start.fail ("buffer size " .. backend:buffer_size ()) end
	if not create_session (folder, name, 48000) then start.fail ("no session") end
	-- Where a run that ends by a signal got to: Ardour's own start, or ours.
	start.say ("session made")
end

-- CorvaneVst as Ardour scanned it, a new instance.
function start.plugin ()
	start.say ("making the plug-in")
	local vst = ARDOUR.LuaAPI.new_plugin (Session, "Corvane Trion", ARDOUR.PluginType.LXVST, "")
	if vst:isnil () then start.fail ("Corvane Trion not found among the scanned plug-ins") end
	start.say ("plug-in made")
	return vst
end

-- One of our test scripts by its name, a new instance.
function start.script (label)
	local proc = ARDOUR.LuaAPI.new_luaproc (Session, label)
	if proc:isnil () then start.fail ("test script " .. label .. " not found") end
	return proc
end

-- A bus "Rack" holding, in this order, CorvaneVst (for "plug-in") and our
-- test scripts by their names; the bus and the processors, in that order.
function start.rack (labels)
	local route = Session:new_audio_route (2, 2, nil, 1, "Rack", ARDOUR.PresentationInfo.Flag.AudioBus,
	                                       ARDOUR.PresentationInfo.max_order):front ()
	local procs = {}
	for i, label in ipairs (labels) do
		procs[i] = label == "plug-in" and start.plugin () or start.script (label)
		route:add_processor_by_index (procs[i], i - 1, nil, true)
	end
	return route, table.unpack (procs)
end

-- The plug-in's program of that name, loaded through the host.
function start.load_program (vst, program)
	local plugin = vst:to_insert ():plugin (0)
	local preset = plugin:preset_by_label (program)
	if not preset then start.fail ("no program named " .. program) end
	if not plugin:load_preset (preset) then start.fail ("program not loaded") end
end

-- A test script's shared memory, as floats.
function start.shmem (proc)
	return proc:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
end

return start
